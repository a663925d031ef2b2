#!/usr/bin/env python3
"""The wall door started as each BBS package starts it: the drop file of its kind in the
node directory and BBSTYPE set accordingly, reaching the menu as that caller; and the
start-up errors a sysop sees for a missing control file or drop file."""

import os
import shutil
import unittest

from door_terminal import DoorTerminal, main

CONTROL_FILE_FAULTY = 78
DROP_FILE_MISSING = 66

# Drop file, the BBSTYPE that reads it, and the switches the door is started with.
SAMPLES = [
    ("DOOR.SYS", "DOORSYS", []),
    ("DORINFO1.DEF", "DORINFO1", []),
    ("DORINFO1.DEF", "QUICK", ["/N1"]),
    ("info.bbs", "PHOENIX", []),
    ("chain.txt", "WWIV", []),
    ("SFDOORS.DAT", "SPITFIRE", []),
    ("JUMPER.DAT", "2AM", []),
    ("TRIBBS.SYS", "TRIBBS", []),
    ("PCBOARD.SYS", "PCB15", []),
    ("PCBOARD.SYS", "PCB14", []),
    ("pcboard12/PCBOARD.SYS", "PCB12", []),
]


class DropFilesTest(unittest.TestCase):
    def start(self, control, drop_file=None, arguments=()):
        door = DoorTerminal()
        self.addCleanup(door.close)
        if control is None:
            os.remove(os.path.join(door.node, "pinbod.ctl"))
        else:
            with open(os.path.join(door.node, "pinbod.ctl"), "w") as ctl:
                ctl.write(control)
        if drop_file is not None:
            shutil.copy(os.path.join(door.node, "samples", drop_file), door.node)
        door.start("pinbod", *arguments)
        return door

    def test_each_drop_file_reaches_the_menu_as_its_caller(self):
        for drop_file, bbs_type, arguments in SAMPLES:
            with self.subTest(bbs_type=bbs_type):
                door = self.start(f"BBSTYPE {bbs_type}\r\n", drop_file, arguments)
                door.wait_for("请选择...")
                door.keys("w")
                door.wait_for("Mara Quill 说")
                self.assertIn("MARA QUILL", door.screen())  # the status line
                door.keys("Escape")  # a line of its own; the rest is not saved
                for _ in range(5):
                    door.keys("Enter")
                door.wait_for("存盘否(Y/N)?")
                door.keys("n")
                door.wait_for("请选择...")
                door.keys("q")
                self.assertEqual(door.wait_for_exit()[0], 0)
                door.close()

    def test_missing_control_file(self):
        door = self.start(None)
        door.wait_for("ERROR: Configuration file, pinbod.ctl, is missing!")
        self.assertEqual(door.wait_for_exit(), (CONTROL_FILE_FAULTY, ["icanon", "echo"]))

    def test_missing_drop_file(self):
        door = self.start("BBSTYPE DOORSYS\r\n")
        screen = door.wait_for("ERROR: ")
        self.assertIn("DOOR.SYS", screen)
        self.assertEqual(door.wait_for_exit(), (DROP_FILE_MISSING, ["icanon", "echo"]))


if __name__ == "__main__":
    main()
