#!/usr/bin/env python3
"""The sysop's view follows the sysop's locale. Where its character set is not UTF-8 the
terminal may take bytes 80h-9Fh for C1 controls (CSI, OSC, ST): it is sent plain ASCII,
curses' line drawing and a stand-in for Chinese, never a byte above 7Fh, whatever the
caller types or the wall holds. PINBOD_CONSOLE_CHARSET=utf8 sends UTF-8 all the same, for
a terminal that shows it though the locale is not set."""

import os
import unittest
from unittest import mock

from caller_line import CHOOSE, READ_MORE, door_on_line
from door_terminal import DoorTerminal, HostTerminal, PtyTerminal, main
from security_test import hostile_wall

# What the DEC special graphics set draws for the letters curses sends while it is chosen.
DEC_GRAPHICS = dict(zip("qxlkmjtuvwna`fg~yz{|}", "─│┌┐└┘├┤┴┬┼▒◆°±·≤≥π≠£"))

# Five lines that hold every byte from 80h up between them, as a caller types them.
HIGH_BYTES = [bytes(range(0x80, 0x100))[first::5] + b" End%d" % (first + 1) for first in range(5)]


class AsciiTerminal(HostTerminal):
    """A terminal in a locale that is not UTF-8: every byte above 7Fh is a control or a
    character of some other set, none of them the view's own; ESC ( 0 and ESC ( B switch
    between line drawing and ASCII."""

    SHORT_ESCAPES = HostTerminal.SHORT_ESCAPES | {b"(0"}

    def __init__(self):
        super().__init__()
        self.line_drawing = False

    def _take(self, data, i):
        byte = data[i]
        if byte >= 0x80:
            self.foreign.append(("C1 control" if byte < 0xA0 else "not ASCII", data[i:i + 1]))
            return 1
        if 0x20 <= byte < 0x7F and self.line_drawing:
            self._put(DEC_GRAPHICS.get(chr(byte), chr(byte)))
            return 1
        return super()._take(data, i)

    def _short_escape(self, kind):
        if kind in (b"(0", b"(B"):
            self.line_drawing = kind == b"(0"
        else:
            super()._short_escape(kind)


class SysopLocaleTest(unittest.TestCase):
    def door(self, screen, **settings):
        # The door is given LANG=C.UTF-8; LC_CTYPE outranks it.
        with mock.patch.dict(os.environ, {"LC_CTYPE": "C", **settings}):
            sysop = PtyTerminal(self)
            sysop.screen = screen
            records = hostile_wall()
            door = door_on_line(self, wall=b"".join(record for _, record in records),
                                sysop=sysop)
        return door, sysop, records

    def test_a_locale_that_is_not_utf8_gets_plain_ascii(self):
        door, sysop, records = self.door(AsciiTerminal())
        caller = door.caller
        caller.read_until(CHOOSE)
        sysop.wait_for("[][][]...")  # the prompt: three Chinese characters, then dots
        sysop.wait_for("MARA QUILL")
        sysop.wait_for("──")
        caller.type(b"R")
        for tag, _ in records:
            caller.read_until(READ_MORE)
            sysop.wait_for(tag.decode())
            caller.type(b" ")
        caller.read_until(CHOOSE)
        door.write_entry(HIGH_BYTES, each_line=lambda number: sysop.wait_for(f"End{number}"))
        caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        sysop.drain()
        self.assertEqual(sysop.screen.foreign, [], "parts of the output that are not the view's")
        self.assertTrue(all(byte < 0x80 for byte in sysop.raw))

    def test_keys_after_a_character_the_locale_lacks_still_count(self):
        # A UTF-8 terminal's Chinese under a C locale is no key the view can take.
        terminal = DoorTerminal()
        self.addCleanup(terminal.close)
        terminal.start("pinbod", settings={"LC_ALL": "C"})
        terminal.wait_for("Please enter your name")
        terminal.keys("-l", "li 王wu")
        terminal.keys("Enter")
        terminal.wait_for("LI WU")  # the status row: the name typed after the character
        terminal.keys("q")
        self.assertEqual(terminal.wait_for_exit()[0], 0)

    def test_the_setting_sends_utf8_whatever_the_locale(self):
        door, sysop, _ = self.door(HostTerminal(), PINBOD_CONSOLE_CHARSET="utf8")
        door.caller.read_until(CHOOSE)
        sysop.wait_for("请选择...")
        door.write_entry(HIGH_BYTES, each_line=lambda number: sysop.wait_for(f"End{number}"))
        door.caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        sysop.drain()
        self.assertEqual(sysop.screen.foreign, [])


if __name__ == "__main__":
    main()
