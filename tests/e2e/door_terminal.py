"""Shared by the end-to-end tests: a built door program running in a scratch copy of the
node directory, at a sysop's terminal made by tmux (80x25, UTF-8)."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = argparse.Namespace(bin=None, node=None)


class DoorTerminal:
    """One door run: `start` it, read the screen, send keys, and wait for its end."""

    def __init__(self):
        self.workdir = tempfile.mkdtemp(prefix="pinbod-e2e.")
        self.node = os.path.join(self.workdir, "node")
        shutil.copytree(ARGS.node, self.node)
        self.socket = os.path.join(self.workdir, "tmux.sock")
        self.status = os.path.join(self.workdir, "status")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True,
                              capture_output=True, text=True).stdout

    def start(self, program="pinbod", *arguments, rows=25, term="xterm-256color",
              lang="C.UTF-8", environment=None):
        # After the door ends, the status and whether the terminal came back in its
        # normal mode (canonical input, echo) are written beside the node. With `term`
        # None the door runs without TERM (tmux sets the pane's own, so the command does).
        command = " ".join([os.path.join(ARGS.bin, program), *arguments])
        command = ("env -u TERM " if term is None else f"env TERM={term} ") + command
        settings = [f"{name}={value}" for name, value in (environment or {}).items()]
        self.tmux("new-session", "-d", "-x", "80", "-y", str(rows), "-e", f"LANG={lang}",
                  "-e", "TERM=xterm-256color",
                  *[argument for setting in settings for argument in ("-e", setting)],
                  f"cd {self.node} && {command}; echo $? > {self.status}; "
                  f"stty -a | grep -o -- ' icanon\\| echo ' | tr -d ' ' | tr '\\n' ' ' "
                  f"> {self.status}.tty; sleep 60")

    def screen(self):
        return self.tmux("capture-pane", "-p")

    def text(self):
        """The screen with lines that wrapped joined again."""
        return self.tmux("capture-pane", "-p", "-J")

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.05)
        raise AssertionError(f"{text!r} did not appear; the screen was:\n{self.screen()}")

    def wait_for_exit(self, seconds=20):
        """The exit status and the terminal's modes after the door."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if os.path.exists(self.status + ".tty"):
                time.sleep(0.1)
                with open(self.status) as status, open(self.status + ".tty") as tty:
                    return int(status.read()), tty.read().split()
            time.sleep(0.05)
        raise AssertionError("the door did not end; the screen was:\n" + self.screen())

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--node", required=True)
    known, rest = parser.parse_known_args()
    ARGS.bin, ARGS.node = known.bin, known.node
    unittest.main(module="__main__", argv=[sys.argv[0], *rest])
