#!/usr/bin/env python3
"""The sysop's console of a running door: the status row names the caller and the node
and counts the time down, F1 toggles the key help, F10 throws the caller out, and a
hang-up of the sysop's terminal ends a local session in good order."""

import os
import re
import signal
import subprocess
import unittest

from door_terminal import DoorTerminal, main


def status_row(screen):
    return screen.splitlines()[24]


class SysopConsoleTest(unittest.TestCase):
    def setUp(self):
        self.door = DoorTerminal()
        self.addCleanup(self.door.close)
        self.door.start("pinbod")
        self.door.wait_for("Please enter your name")
        self.door.keys("Enter")
        self.door.wait_for("请选择...")

    def wait_for_status_row(self, ready):
        return status_row(self.door.wait_until(lambda screen: ready(status_row(screen))))

    def test_status_row_counts_down(self):
        row = self.wait_for_status_row(lambda row: re.search(r"\d+:\d\d\s*$", row))
        self.assertTrue(row.startswith("ORVAN TELMIK"), row)
        self.assertIn("Kelmora_Works BBS 软件工作室 Ko Varnedin", row)
        self.assertIn("Node 1", row)
        self.assertRegex(row, r"(\d+):(\d\d)\s*$")
        moved = self.wait_for_status_row(lambda shown: shown != row)
        self.assertNotEqual(moved, row, "the countdown did not move")

    def test_f1_toggles_the_key_help(self):
        self.door.keys("F1")
        help_row = self.door.wait_for("F10")
        self.assertIn("│", help_row.splitlines()[24])
        self.door.keys("F1")
        row = self.wait_for_status_row(lambda row: "F10" not in row)
        self.assertTrue(row.startswith("ORVAN TELMIK"), row)

    def test_hang_up_of_the_sysops_terminal_ends_the_door(self):
        shell = self.door.tmux("display-message", "-p", "#{pane_pid}").strip()
        door = subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True)
        os.kill(int(door.stdout.split()[0]), signal.SIGHUP)
        self.assertEqual(self.door.wait_for_exit(), (0, ["icanon", "echo"]))

    def test_f10_ends_the_door(self):
        self.door.keys("F10")
        self.assertEqual(self.door.wait_for_exit(), (0, ["icanon", "echo"]))


if __name__ == "__main__":
    main()
