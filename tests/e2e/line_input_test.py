#!/usr/bin/env python3
"""A caller on a pty types an entry as today's terminals send it: DEL or BS for the
Backspace key, over Chinese, and past the end of an entry line. Backspace erases a
whole character, the line stops taking and echoing keys where an entry line is full,
and the wall keeps exactly what the caller saw; on a GB2312 terminal and on a UTF-8
one alike. Lines end as every terminal and raw line ends them (CR, CR LF, LF), keys
sent in one burst all count, cursor keys and half characters are never stored, and the
sysop's own log-on edits Chinese as a caller's line does."""

import unittest

from caller_line import CHOOSE, FOSSIL, SAVE, door_on_line, line_label
from door_terminal import DoorTerminal, main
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

    def test_every_line_end_on_a_raw_line_and_a_pty(self):
        # The whole entry, the save and the Q in one burst: each end ends one line, and
        # the LF of a CR LF answers nothing.
        for end in (b"\r", b"\r\n", b"\n"):
            for on_stdio in (True, False):
                with self.subTest(end=end, on_stdio=on_stdio):
                    door = door_on_line(self, on_stdio=on_stdio)
                    door.caller.read_until(CHOOSE)
                    door.caller.type(b"W")
                    door.caller.read_until(line_label(1))
                    door.caller.type(end.join([b"l1", b"", b"l3", b"l4", b"l5", b"yq"]))
                    self.assertEqual(door.wait_for_exit(), 0)
                    stored = decode_record(door.node.wall())
                    self.assertEqual([stored[f"line{n}"] for n in range(1, 6)],
                                     [b"l1", b"", b"l3", b"l4", b"l5"])

    def test_keys_in_one_burst_all_count(self):
        walls = [encode_record(b"Earlier Writer", [b"older"]), encode_record(b"Another", [b"x"])]
        for burst in (b"h q", b"r\x1bq", b"rx\x1bq", b"w1\r2\r3\r4\r5\ryq"):
            with self.subTest(burst=burst):
                door = door_on_line(self, wall=b"".join(walls))
                door.caller.read_until(CHOOSE)
                door.caller.type(burst)
                self.assertEqual(door.wait_for_exit(), 0)

    def test_cursor_keys_and_half_characters_are_not_stored(self):
        zhong = "中".encode("gb2312")
        typed = [b"ab\x1b[Dc", b"\x1bOA" + zhong + b"\x1b[1;5C", b"x" + zhong[:1],
                 zhong[:1] + b"\x7f" + zhong, b"\x1b[200~pasted\x1b[201~"]
        kept = [b"abc", zhong, b"x", zhong, b"pasted"]
        door = door_on_line(self)
        door.caller.read_until(CHOOSE)
        door.write_entry(typed)
        door.caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        stored = decode_record(door.node.wall())
        self.assertEqual([stored[f"line{n}"] for n in range(1, 6)], kept)


class LocalLogonEditingTest(unittest.TestCase):
    def test_backspace_takes_a_chinese_character_whole(self):
        door = DoorTerminal()
        self.addCleanup(door.close)
        door.start("pinbod")
        door.wait_for("Please enter your name")
        door.keys("欧阳修", "BSpace", "修", "Enter")
        door.wait_for("Please enter your last name:")
        door.keys("x", "Enter")
        door.wait_for("请选择...")
        status = door.screen().splitlines()[24]
        self.assertTrue(status.startswith("欧阳修 X "), status)
        door.keys("q")
        self.assertEqual(door.wait_for_exit()[0], 0)


if __name__ == "__main__":
    main()
