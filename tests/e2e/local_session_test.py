#!/usr/bin/env python3
"""The wall door at the sysop's own terminal, driven as a sysop would: the local log-on
box, the menu in Chinese, W with five lines and Y saves an entry, R shows it with the
stamp in name case, H shows the about screen, Q ends with status 0 and the terminal
restored."""

import os
import unittest

from door_terminal import DoorTerminal, main
from wall_record import RECORD_SIZE


class LocalSessionTest(unittest.TestCase):
    def setUp(self):
        self.door = DoorTerminal()
        self.addCleanup(self.door.close)

    def test_write_read_about_quit(self):
        door = self.door
        door.start("pinbod")
        logon = door.wait_for("Please enter your name")
        self.assertIn("│          Local Logon          │", logon)
        door.keys("Enter")
        menu = door.wait_for("请选择...")
        self.assertIn("阅读留言", menu)

        door.keys("w")
        door.wait_for("行1:")
        for line in ["first line", "second", "third", "fourth", "fifth"]:
            door.keys(line, "Enter")
        door.wait_for("存盘否(Y/N)?")
        door.keys("y")
        door.wait_for("请选择...")
        with open(os.path.join(door.node, "pinbod.dat"), "rb") as wall:
            self.assertEqual(len(wall.read()), RECORD_SIZE)

        door.keys("r")
        screen = door.wait_for("任意键继续")
        self.assertIn("Orvan Telmik 说", screen)
        self.assertIn("first line", screen)
        door.keys("Escape")
        door.wait_for("请选择...")

        door.keys("h")
        door.wait_for("关于本软件...")
        door.keys("x")
        door.wait_for("请选择...")

        door.keys("q")
        self.assertEqual(door.wait_for_exit(), (0, ["icanon", "echo"]))


if __name__ == "__main__":
    main()
