#!/usr/bin/env python3
"""The wall as Chinese callers and sysops really write and read it: a GBK terminal
(`luit -encoding GBK` under tmux) types characters GB2312 lacks and the punctuation of
every input method, a UTF-8 caller reads them back; a UTF-8 host's drop file names the
caller; the sysop's view, keyboard and log under zh_CN.UTF-8, zh_CN.GBK and zh_CN.GB2312."""

import os
import shutil
import subprocess
import tempfile
import unittest
from unittest import mock

from caller_line import CHOOSE, FOSSIL, LineDoor, Node, door_on_line, prepare_node
from door_terminal import DoorTerminal, PtyTerminal, main
from wall_record import decode_record, encode_record, split_records

TEXT = "朱镕基·张三——好"  # 镕 is E946; · and — are A1A4 and A1AA
MENU, FIRST_LINE, SAVE_PROMPT = "请选择...", "行1:", "存盘否(Y/N)?"


def make_locale(test, name, charmap):
    """A locale of zh_CN's in a directory of the test's own, for LOCPATH."""
    directory = tempfile.mkdtemp(prefix="pinbod-locale.")
    test.addCleanup(shutil.rmtree, directory, ignore_errors=True)
    subprocess.run(["localedef", "-c", "-i", "zh_CN", "-f", charmap,
                    os.path.join(directory, name)], capture_output=True)
    if not os.path.isdir(os.path.join(directory, name)):
        raise AssertionError(f"localedef made no {name}")
    return directory


def write_through(terminal, lines):
    """W at the menu, `lines` typed at the terminal (the rest left empty), saved."""
    terminal.keys("w")
    terminal.wait_for(FIRST_LINE)
    for number, line in enumerate(lines + [""] * (5 - len(lines)), start=1):
        if line:
            terminal.keys("-l", line)
        terminal.keys("Enter")
        terminal.wait_for(f"行{number + 1}:" if number < 5 else SAVE_PROMPT)
    terminal.keys("y")


def first_entry(wall):
    return decode_record(split_records(wall)[0])


class GbkTextTest(unittest.TestCase):
    def setUp(self):
        for name in ("PINBOD_CALLER_CHARSET", "PINBOD_DROPFILE_CHARSET", "PINBOD_LOG"):
            saved = os.environ.pop(name, None)
            if saved is not None:
                self.addCleanup(os.environ.__setitem__, name, saved)

    def test_a_gbk_callers_text_reaches_a_utf8_caller(self):
        writer = DoorTerminal()
        self.addCleanup(writer.close)
        prepare_node(writer.node, FOSSIL[0])
        writer.start("pinbod", settings={"PINBOD_COM1": "stdio", "PINBOD_CONSOLE": "none"},
                     before=["luit", "-encoding", "GBK", "--"])
        writer.wait_for(MENU)
        write_through(writer, [TEXT])
        writer.wait_for(MENU)
        writer.keys("q")
        self.assertEqual(writer.wait_for_exit()[0], 0)
        with open(os.path.join(writer.node, "pinbod.dat"), "rb") as stored:
            wall = stored.read()
        self.assertEqual(first_entry(wall)["line1"],
                         bytes.fromhex("d6ece946bbf9a1a4d5c5c8fda1aaa1aabac3"))

        # A UTF-8 terminal keeps each character's two columns: one drawn narrow (· —) has
        # a blank beside it. One that draws them wide gets the characters alone.
        for charset, shown in (("utf8", "朱镕基· 张三— — 好"), ("utf8-wide", TEXT)):
            with self.subTest(charset=charset):
                reader = door_on_line(
                    self, back_end=(FOSSIL[0], {"PINBOD_CALLER_CHARSET": charset}, True),
                    wall=wall)
                reader.caller.read_until(MENU.encode())
                reader.caller.type(b"R")
                self.assertIn(shown.encode(), reader.caller.read_until("任意键继续".encode()))
                reader.caller.type(b"q")
                reader.caller.read_until(MENU.encode())
                reader.caller.type(b"q")
                self.assertEqual(reader.wait_for_exit(), 0)

    def test_a_utf8_hosts_names_are_stored_in_gbk(self):
        log = os.path.join(tempfile.mkdtemp(prefix="pinbod-log."), "sessions.log")
        self.addCleanup(shutil.rmtree, os.path.dirname(log), ignore_errors=True)
        # 한 is no GBK character: it is kept as ?, and the log says so.
        cases = [("王五 LI", b"\xcd\xf5\xce\xe5 Li", False),
                 ("王五 Kim한", b"\xcd\xf5\xce\xe5 Kim?", True)]
        for name, stored, noted in cases:
            with self.subTest(name=name):
                settings = {"PINBOD_LOG": log}
                door = door_on_line(self, back_end=(FOSSIL[0], settings, True),
                                    caller_name=name.encode())
                for visit in (1, 2):  # the second visit finds the caller's own entry
                    if visit == 2:
                        door = LineDoor(self, door.node, settings=settings)
                    door.caller.read_until(CHOOSE)
                    door.write_entry([b"visit %d" % visit] + [b""] * 4)
                    door.caller.type(b"Q")
                    self.assertEqual(door.wait_for_exit(), 0)
                records = split_records(door.node.wall())
                self.assertEqual([decode_record(r)["name"] for r in records], [stored])
                self.assertEqual(decode_record(records[0])["line1"], b"visit 2")
                with open(log, encoding="utf-8") as lines:
                    notes = [line for line in lines if " notice " in line]
                self.assertEqual(any("Kim?" in note for note in notes), noted, notes)

    def test_words_are_never_code_page_437_art_and_art_still_is(self):
        """Words whose every byte lies among code page 437's box lines, read by a UTF-8
        caller and shown in the sysop's view, beside a menu a sysop drew in code page
        437: a frame of double lines (odd, so no text) and a row of blocks."""
        words = ["行行 ok", "种种", "我们热热闹闹", "汉" * 40, "汉" * 5]
        frame = (b"\x1b[0m\x1b[2J\x1b[H\xc9" + b"\xcd" * 77 + b"\xbb\r\n"
                 b"\xba Menu \xba \xdb\xdb\xdb \xb0\xb1\xb2\r\n\xc8" + b"\xcd" * 77 + b"\xbc\r\n")
        drawn = ["╔" + "═" * 77 + "╗", "║ Menu ║ ███ ░▒▓", "╚" + "═" * 77 + "╝"]
        wall = encode_record(b"Li Lei", [word.encode("gbk") for word in words])
        node = Node(self, FOSSIL[0], wall)
        with open(node.file("pinbod.ans"), "wb") as menu:
            menu.write(frame)
        sysop = PtyTerminal(self)
        door = LineDoor(self, node, settings={"PINBOD_CALLER_CHARSET": "utf8"}, sysop=sysop)
        caller = door.caller
        menu = caller.read_until(MENU.encode()).decode("utf-8")
        for line in drawn:
            self.assertIn(line, menu)
            sysop.wait_for(line)
        caller.type(b"R")
        shown = caller.read_until("任意键继续".encode()).decode("utf-8")
        for word in words:
            self.assertIn(word, shown)
            sysop.wait_for(word[:30])  # the view's row holds 37 of the 40
        self.assertNotIn("║", sysop.text())
        caller.type(b"\x1b")
        caller.read_until(MENU.encode())
        caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)

    def test_the_sysops_view_keyboard_and_log_in_chinese_locales(self):
        # What each terminal can type: GB2312 lacks 镕 but has · and — at A1A4 and A1AA;
        # most terminals under a GB2312 locale speak GBK, and the view shows what GB2312
        # lacks as []. 玥's trail byte is the letter h, raised in no name.
        cases = [("zh_CN.UTF-8", "UTF-8", None, "王玥 li", "王玥 Li", "王玥 LI", TEXT),
                 ("zh_CN.GBK", "GBK", "GBK", "王五 李", "王五 李", "王五 李", TEXT),
                 ("zh_CN.GB2312", "GB2312", "GB2312", "李四 王", "李四 王", "李四 王",
                  "中文 行行·—"),
                 ("zh_CN.GB2312", "GB2312", "GBK", "王玥 li", "王玥 Li", "王[] LI", TEXT)]
        for locale, charmap, encoding, typed_name, name, shown, text in cases:
            with self.subTest(locale=locale, terminal=encoding):
                locales = make_locale(self, locale, charmap)
                terminal = DoorTerminal()
                self.addCleanup(terminal.close)
                log = os.path.join(terminal.workdir, "sessions.log")
                luit = ["luit", "-encoding", encoding, "--"] if encoding else []
                terminal.start("pinbod", settings={"LOCPATH": locales, "PINBOD_LOG": log},
                               before=[*luit, "env", f"LC_ALL={locale}"])
                terminal.wait_for("Please enter your name")
                terminal.keys("-l", typed_name)
                terminal.keys("Enter")
                terminal.wait_for(MENU)
                terminal.wait_for(shown)  # the status row shows the caller's name
                write_through(terminal, [text])
                terminal.wait_for(MENU)
                terminal.keys("q")
                self.assertEqual(terminal.wait_for_exit()[0], 0)
                with open(os.path.join(terminal.node, "pinbod.dat"), "rb") as stored:
                    entry = first_entry(stored.read())
                self.assertEqual(entry["name"], name.encode("gbk"))
                self.assertEqual(entry["line1"], text.encode("gbk"))
                with open(log, encoding="utf-8") as lines:
                    self.assertIn(f'caller="{name.upper()}"', lines.read())


if __name__ == "__main__":
    main()
