#!/usr/bin/env python3
"""A caller with a UTF-8 terminal (PINBOD_CALLER_CHARSET=utf8) on a pty: the menu's
frames arrive as Unicode box characters and its Chinese as UTF-8; an entry typed in
UTF-8 is kept in the wall as GBK and read back in UTF-8, with every serial driver and
on standard input and output. Without the setting, or with gb2312, the caller gets the
door's bytes as they are."""

import os
import time
import unittest

from caller_line import BACK_ENDS, FOSSIL, door_on_line
from door_terminal import ARGS, main
from wall_record import decode_record

# 镕 is GBK's E946; · and — are what input methods type for A1A4 and A1AA.
ENTRY = ["你好，世界", "second 第二行", "“引号”", "四", "五 朱镕基·张三——好"]
# GBK's quote marks, · and — are one column wide in Unicode: a blank keeps their two
# columns.
SHOWN = {"“引号”": "“ 引号” ", "五 朱镕基·张三——好": "五 朱镕基· 张三— — 好"}


def with_setting(back_end, charset):
    control, settings, sets_rate = back_end
    if charset is not None:
        settings = dict(settings, PINBOD_CALLER_CHARSET=charset)
    return control, settings, sets_rate


def wall_lines(wall):
    """The five lines of the wall's first entry."""
    entry = decode_record(wall)
    return [entry[f"line{n}"] for n in range(1, 6)]


class Utf8CallerTest(unittest.TestCase):
    def write_entry(self, door, charset, split_first=False):
        """Types ENTRY in `charset` and saves it; the echo of each line, as received."""
        caller = door.caller
        caller.type(b"W")
        caller.read_until("行1: ".encode(charset))
        echoes = []
        for number, line in enumerate(ENTRY, start=1):
            typed = line.encode(charset)
            if number == 4:
                # A typing error taken back: one Backspace erases the whole character.
                typed = "错".encode(charset) + b"\b" + typed
            if split_first and number == 1:
                # A character cut across two writes: its first bytes wait for the rest.
                caller.type(typed[:4])
                time.sleep(0.2)
                typed = typed[4:]
            caller.type(typed + b"\r")
            marker = "行%d: " % (number + 1) if number < 5 else "存盘否(Y/N)?"
            echoes.append(caller.read_until(marker.encode(charset)))
        caller.type(b"Y")
        caller.read_until("请选择...".encode(charset))
        kept = [line.encode("gbk") for line in ENTRY]
        self.assertEqual(wall_lines(door.node.wall()), kept)
        return echoes

    def setUp(self):
        # Only the tests' own setting counts.
        saved = os.environ.pop("PINBOD_CALLER_CHARSET", None)
        if saved is not None:
            self.addCleanup(os.environ.__setitem__, "PINBOD_CALLER_CHARSET", saved)

    def assert_drawn(self, screen):
        """A screen file's frames as Unicode box lines, its shadows and symbols, its
        title in Chinese. Unicode draws GB2312's box lines and symbols one column wide:
        a line with a rightward arm runs on through its second column, so frames join;
        the others keep a blank there."""
        for shown in ("┏━━━", "━━┓ ", "┃ ", "■ ", "◇ ◆ ", "￣￣￣", "电子留言板"):
            self.assertIn(shown, screen)
        self.assertNotIn("圹", screen)  # code page 437 blocks taken for Chinese

    def test_utf8_caller_writes_and_reads_chinese(self):
        runs = [(name, back_end, False) for name, back_end in BACK_ENDS.items()]
        runs.append(("fossil", FOSSIL, True))
        for name, back_end, on_stdio in runs:
            with self.subTest(back_end=name, on_stdio=on_stdio):
                door = door_on_line(self, back_end=with_setting(back_end, "utf8"),
                                    on_stdio=on_stdio)
                menu = door.caller.read_until("请选择...".encode()).decode()  # all UTF-8
                self.assert_drawn(menu)

                echoes = self.write_entry(door, "utf-8", split_first=True)
                for line, echo in zip(ENTRY, echoes):
                    self.assertIn(SHOWN.get(line, line), echo.decode())

                door.caller.type(b"R")
                shown = door.caller.read_until("任意键继续".encode()).decode()
                self.assert_drawn(shown)
                self.assertIn("Mara Quill 说 ", shown)
                for line in ENTRY:
                    self.assertIn(SHOWN.get(line, line), shown)
                door.caller.type(b"\x1b")
                door.caller.read_until("请选择...".encode())
                door.caller.type(b"Q")
                self.assertEqual(door.wait_for_exit(), 0)

    def test_without_the_setting_the_bytes_are_the_doors(self):
        with open(os.path.join(ARGS.node, "pinbod.ans"), "rb") as menu_file:
            screen = menu_file.read()
        menus = {}
        for charset in (None, "gb2312"):
            with self.subTest(setting=charset):
                door = door_on_line(self, back_end=with_setting(FOSSIL, charset))
                menus[charset] = door.caller.read_until("请选择...".encode("gb2312"))
                self.assertIn(screen, menus[charset])
                echoes = self.write_entry(door, "gbk")
                for line, echo in zip(ENTRY, echoes):
                    self.assertIn(line.encode("gbk"), echo)
                door.caller.type(b"Q")
                self.assertEqual(door.wait_for_exit(), 0)
        self.assertEqual(menus[None], menus["gb2312"])


if __name__ == "__main__":
    main()
