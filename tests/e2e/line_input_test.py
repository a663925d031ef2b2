#!/usr/bin/env python3
"""A caller on a pty types an entry as today's terminals send it: DEL or BS for the
Backspace key, over Chinese, and past the end of an entry line. Backspace erases a
whole character, the line stops taking and echoing keys where an entry line is full,
and the wall keeps exactly what the caller saw; on a GB2312 terminal and on a UTF-8
one alike."""

import unittest

from caller_line import CHOOSE, FOSSIL, SAVE, door_on_line, line_label
from door_terminal import main
from wall_record import decode_record, encode_record

ERASE_ONE = "\b \b"
ERASE_TWO = "\b\b  \b\b"
QING = "请"

# What the caller types on each line, what the door echoes of it, and what it keeps.
LINES = [
    ("你好\x7fX", "你好" + ERASE_TWO + "X", "你X"),
    ("中文\bX", "中文" + ERASE_TWO + "X", "中X"),
    (QING * 41, QING * 40, QING * 40),
    ("a" + QING * 40 + "b", "a" + QING * 39 + "b", "a" + QING * 39 + "b"),
    ("x" * 85 + "\x7f\x7f", "x" * 80 + ERASE_ONE * 2, "x" * 78),
]


class LineInputTest(unittest.TestCase):
    def write_and_check(self, charset, settings):
        control, _, _ = FOSSIL
        door = door_on_line(self, back_end=(control, settings, True))
        caller = door.caller
        caller.read_until(CHOOSE.decode("gb2312").encode(charset))
        caller.type(b"W")
        caller.read_until(line_label(1).decode("gb2312").encode(charset))
        for number, (typed, echo, _) in enumerate(LINES, start=1):
            caller.type(typed.encode(charset) + b"\r")
            marker = line_label(number + 1) if number < 5 else SAVE
            shown = caller.read_until(marker.decode("gb2312").encode(charset))
            # The echo stands between the line's colour and its end.
            self.assertIn(b"m" + echo.encode(charset) + b"\r\n", shown, f"line {number}")
        caller.type(b"Y")
        caller.read_until(CHOOSE.decode("gb2312").encode(charset))
        caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)

        wall = door.node.wall()
        stored = decode_record(wall)
        expected = encode_record(b"Mara Quill", [kept.encode("gb2312") for _, _, kept in LINES],
                                 stored["date"], stored["time"], b"")
        self.assertEqual(wall, expected)

    def test_gb2312_caller(self):
        self.write_and_check("gb2312", {})

    def test_utf8_caller(self):
        self.write_and_check("utf-8", {"PINBOD_CALLER_CHARSET": "utf8"})


if __name__ == "__main__":
    main()
