#!/usr/bin/env python3
"""The wall door with a remote caller on a real host line, as a BBS starts it: DOOR.SYS
names COM1: at a fixed rate and the control file picks the serial driver. The caller is
on a pty, reached either through its device path (PINBOD_COM1=/dev/pts/N) or as the
door's own standard input and output (PINBOD_COM1=stdio, the pty being the door's
controlling terminal, as a BBS runs a native door). A session writes and reads an entry
and ends with Q; a hang-up in the middle of typing ends the door with status 0 and the
wall as it was; a COM port whose device cannot be opened gives the driver's failure
message on the sysop's terminal. The FOSSIL, extended FOSSIL, DigiBoard and internal
UART drivers all serve the caller."""

import os
import signal
import termios
import unittest

from caller_line import (BACK_ENDS, CHOOSE, FOSSIL, LINES, READ_MORE, SAVE, SAYS,
                         door_on_line, line_label, prepare_node)
from door_terminal import DoorTerminal, main
from wall_record import RECORD_SIZE, encode_record

START = b"\x1b[0;30m\r\n\x1b[!"  # the colour reset and the RIP query
OLDER_ENTRY = encode_record(b"Ilse Varga", [b"an older entry"])


class SerialSessionTest(unittest.TestCase):
    def run_session(self, on_stdio, back_end, program="pinbod"):
        door = door_on_line(self, program, back_end, on_stdio=on_stdio)
        caller = door.caller
        self.assertTrue(caller.read_until(START).startswith(START), "the first bytes")
        with open(door.node.file("pinbod.ans"), "rb") as menu:
            self.assertIn(menu.read(), caller.read_until(CHOOSE))
        sets_rate = back_end[2]
        if sets_rate and not on_stdio:
            self.assertEqual(termios.tcgetattr(caller.slave)[5], termios.B19200, "the line rate")

        caller.type(b"W")
        caller.read_until(line_label(1))
        for number, line in enumerate(LINES, start=1):
            caller.type(line + b"\r")
            caller.read_until(line_label(number + 1) if number < 5 else SAVE)
        caller.type(b"Y")
        caller.read_until(CHOOSE)
        self.assertEqual(len(door.node.wall()), RECORD_SIZE)

        caller.type(b"R")
        entry = caller.read_until(READ_MORE)
        self.assertIn(b"Mara Quill" + SAYS, entry)
        for line in LINES:
            self.assertIn(line, entry)
        caller.type(b"\x1b")
        caller.read_until(CHOOSE)
        caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        return caller

    def test_caller_on_a_pty_device(self):
        for name, back_end in BACK_ENDS.items():
            with self.subTest(back_end=name):
                self.run_session(False, back_end)

    def test_an_abort_behind_the_rip_answer_stops_the_menu_before_its_first_line(self):
        """The terminal's answer comes with more than the door reads of it, and a Ctrl-C
        after: the Ctrl-C aborts the menu before any of it goes out, and the door shows
        the menu again."""
        for name, back_end in BACK_ENDS.items():
            with self.subTest(back_end=name):
                door = door_on_line(self, "pinbod", back_end)
                with open(door.node.file("pinbod.ans"), "rb") as menu:
                    first_line = menu.read().split(b"\n")[0] + b"\n"
                door.caller.read_until(START)
                door.caller.type(b"RIPSCRIP015400\r\n\x03")
                shown = door.caller.read_until(CHOOSE)
                self.assertEqual(shown.count(first_line), 1, shown[:200])
                self.assertIn(b"\r\n" + first_line, shown)
                door.caller.type(b"Q")
                self.assertEqual(door.wait_for_exit(), 0)

    def test_emoticon_build_serves_the_same_wall(self):
        for name, back_end in BACK_ENDS.items():
            for on_stdio in (False, True):
                with self.subTest(back_end=name, on_stdio=on_stdio):
                    self.run_session(on_stdio, back_end, "pinbodx")

    def test_viewer_pages_the_wall(self):
        for name, back_end in BACK_ENDS.items():
            for on_stdio in (False, True):
                with self.subTest(back_end=name, on_stdio=on_stdio):
                    door = door_on_line(self, "pinview", back_end, OLDER_ENTRY,
                                        on_stdio=on_stdio)
                    page = door.caller.read_until("没有了,请按任意键退出".encode("gb2312"))
                    self.assertIn(b"Ilse Varga" + SAYS, page)
                    self.assertIn(b"an older entry", page)
                    door.caller.type(b" ")
                    self.assertEqual(door.wait_for_exit(), 0)

    def test_caller_on_standard_input_and_output(self):
        for name, back_end in BACK_ENDS.items():
            with self.subTest(back_end=name):
                caller = self.run_session(True, back_end)
                settings = termios.tcgetattr(caller.slave)
                self.assertTrue(settings[3] & termios.ICANON and settings[3] & termios.ECHO,
                                "the pty is back in cooked mode")
                self.assertTrue(os.get_blocking(caller.slave), "its flags are back as well")


class HangUpTest(unittest.TestCase):
    def hang_up_while_typing(self, on_stdio, back_end, hang_up):
        door = door_on_line(self, back_end=back_end, wall=OLDER_ENTRY, on_stdio=on_stdio)
        before = door.node.wall()
        door.caller.read_until(CHOOSE)
        door.caller.type(b"W")
        door.caller.read_until(line_label(1))
        door.caller.type(b"half a li")
        door.caller.read_until(b"half a li")  # echoed: the door has it
        hang_up(door)
        self.assertEqual(door.wait_for_exit(), 0)
        self.assertEqual(door.node.wall(), before)
        self.assertFalse(os.path.exists(door.node.file("temp.dat")))

    def hang_up_everywhere(self, hang_up):
        for name, back_end in BACK_ENDS.items():
            for on_stdio in (False, True):
                with self.subTest(back_end=name, on_stdio=on_stdio):
                    self.hang_up_while_typing(on_stdio, back_end, hang_up)

    def test_the_caller_closes_the_pty(self):
        self.hang_up_everywhere(lambda door: door.caller.hang_up())

    def test_the_bbs_sends_sighup(self):
        self.hang_up_everywhere(lambda door: door.process.send_signal(signal.SIGHUP))


class PortFailedTest(unittest.TestCase):
    """At the sysop's terminal: the driver finds no line on the caller's COM port."""

    def run_door(self, back_end, last_line):
        control, settings, _ = back_end
        door = DoorTerminal()
        self.addCleanup(door.close)
        prepare_node(door.node, control)
        settings = dict(settings, PINBOD_COM1=os.path.join(door.workdir, "no-such-tty"))
        door.start("pinbod", settings=settings)
        screen = door.wait_for(last_line)
        self.assertEqual(door.wait_for_exit()[0], 69)  # the caller's line would not open
        return screen

    def test_fossil(self):
        screen = self.run_door(FOSSIL, "communications routines.")
        self.assertIn("Fossil was not initialized properly! You should change to INTERNAL", screen)

    def test_digi(self):
        self.run_door(BACK_ENDS["digi"], "DigiDriver was not initialized properly!")


if __name__ == "__main__":
    main()
