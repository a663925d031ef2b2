#!/usr/bin/env python3
"""The wall door at the sysop's own terminal, driven through tmux as a sysop would:
the menu shows in Chinese, W with five lines and Y saves an entry, R shows it with the
stamp in name case, H shows the about screen, Q ends with status 0 and the terminal
restored."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None


class Tmux:
    def __init__(self, workdir):
        self.socket = os.path.join(workdir, "tmux.sock")

    def run(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True,
                              capture_output=True, text=True).stdout

    def start(self, command):
        self.run("new-session", "-d", "-x", "80", "-y", "25", "-e", "LANG=C.UTF-8",
                 "-e", "TERM=xterm-256color", command)
        self.run("set-option", "-g", "remain-on-exit", "on")

    def screen(self):
        return self.run("capture-pane", "-p")

    def keys(self, *keys):
        self.run("send-keys", *keys)

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.05)
        raise AssertionError(f"{text!r} did not appear; the screen was:\n{self.screen()}")

    def kill(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)


class LocalSessionTest(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="pinbod-e2e.")
        self.node = os.path.join(self.workdir, "node")
        shutil.copytree(ARGS.node, self.node)
        self.status = os.path.join(self.workdir, "status")
        self.tmux = Tmux(self.workdir)
        program = os.path.join(ARGS.bin, "pinbod")
        # After the door ends the pane shows the status and whether the terminal came back
        # in its normal mode (echo on, canonical input).
        self.tmux.start(f"cd {self.node} && {program}; echo $? > {self.status}; "
                        f"stty -a | grep -o -- ' icanon\\| echo ' | tr -d ' ' | tr '\\n' ' ' "
                        f"> {self.status}.tty; sleep 30")

    def tearDown(self):
        self.tmux.kill()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def wait_for_exit(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if os.path.exists(self.status + ".tty"):
                time.sleep(0.1)
                with open(self.status) as status, open(self.status + ".tty") as tty:
                    return int(status.read()), tty.read()
            time.sleep(0.05)
        self.fail("the door did not end")

    def test_write_read_about_quit(self):
        menu = self.tmux.wait_for("请选择...")
        self.assertIn("阅读留言", menu)

        self.tmux.keys("w")
        self.tmux.wait_for("行1:")
        for line in ["first line", "second", "third", "fourth", "fifth"]:
            self.tmux.keys(line, "Enter")
        self.tmux.wait_for("存盘否(Y/N)?")
        self.tmux.keys("y")
        self.tmux.wait_for("请选择...")
        with open(os.path.join(self.node, "pinbod.dat"), "rb") as wall:
            self.assertEqual(len(wall.read()), 492)

        self.tmux.keys("r")
        screen = self.tmux.wait_for("任意键继续")
        self.assertIn("Orvan Telmik 说", screen)
        self.assertIn("first line", screen)
        self.tmux.keys("Escape")
        self.tmux.wait_for("请选择...")

        self.tmux.keys("h")
        self.tmux.wait_for("关于本软件...")
        self.tmux.keys("x")
        self.tmux.wait_for("请选择...")

        self.tmux.keys("q")
        status, tty = self.wait_for_exit()
        self.assertEqual(status, 0)
        self.assertEqual(tty.split(), ["icanon", "echo"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--node", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
