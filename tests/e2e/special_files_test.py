#!/usr/bin/env python3
"""A FIFO, a device or a directory where the programs expect a file never makes them
wait: the door takes a control file, a drop file or a screen that is not a plain file
as a missing one and goes on as it then does, and pinwall's commands refuse such a wall
at once with their file error."""

import os
import subprocess
import tempfile
import unittest

from door_terminal import ARGS, DoorTerminal, main

NOT_A_FILE = "pinwall: pinbod.dat: access denied (no permission, or not a file)\n"


def fifo(path):
    os.mkfifo(path)


def device(path):
    os.symlink("/dev/zero", path)  # endless, as a FIFO that is always written to


def directory(path):
    os.mkdir(path)


KINDS = [("a FIFO", fifo), ("a device", device), ("a directory", directory)]


class DoorFilesTest(unittest.TestCase):
    def run_door(self, name, make, control=None):
        door = DoorTerminal()
        self.addCleanup(door.close)
        if control is not None:
            with open(os.path.join(door.node, "pinbod.ctl"), "wb") as ctl:
                ctl.write(control)
        path = os.path.join(door.node, name)
        if os.path.exists(path):
            os.remove(path)
        make(path)
        door.start("pinbod")
        return door

    def test_files_read_at_start_up(self):
        cases = [
            ("pinbod.ctl", None, "ERROR: Configuration file, pinbod.ctl, is missing!", 78),
            ("DOOR.SYS", b"BBSTYPE DOORSYS\r\n", "ERROR: Cannot load DOOR.SYS", 66),
        ]
        for name, control, line, status in cases:
            for kind, make in KINDS:
                with self.subTest(name, kind=kind):
                    door = self.run_door(name, make, control)
                    door.wait_for(line)
                    self.assertEqual(door.wait_for_exit()[0], status)

    def test_screens(self):
        for kind, make in KINDS:
            with self.subTest("pinbod.ans", kind=kind):
                door = self.run_door("pinbod.ans", make)
                door.wait_for("Please enter your name")
                door.keys("Enter")
                door.wait_for("File pinbod.ans missing - please inform sysop")
                door.keys("q")
                self.assertEqual(door.wait_for_exit()[0], 0)
            with self.subTest("hqwrbg.ans", kind=kind):
                door = self.run_door("hqwrbg.ans", make)
                door.wait_for("Please enter your name")
                door.keys("Enter")
                door.wait_for("请选择...")
                door.keys("w")
                door.wait_for("File hqwrbg.ans missing")  # the line wraps where it starts
                door.wait_for("行1:")
                for _ in range(5):
                    door.keys("Enter")
                door.wait_for("存盘否(Y/N)?")
                door.keys("n")
                door.wait_for("请选择...")
                door.keys("q")
                self.assertEqual(door.wait_for_exit()[0], 0)


class PinwallTest(unittest.TestCase):
    def test_every_command_refuses_a_wall_that_is_not_a_file(self):
        commands = [["list"], ["list", "--json"], ["export"], ["check"], ["delete", "1"],
                    ["import"]]
        document = b'{"version": 1, "entries": []}'
        for kind, make in KINDS[:2]:
            for command in commands:
                with self.subTest(kind, command=command):
                    node = self.enterContext(tempfile.TemporaryDirectory(prefix="pinwall-e2e."))
                    make(os.path.join(node, "pinbod.dat"))
                    result = subprocess.run([os.path.join(ARGS.bin, "pinwall"), *command],
                                            input=document, capture_output=True, cwd=node,
                                            timeout=30)
                    self.assertEqual((result.returncode, result.stderr.decode()),
                                     (3, NOT_A_FILE))
                    self.assertEqual(sorted(os.listdir(node)), ["pinbod.dat"])


if __name__ == "__main__":
    main()
