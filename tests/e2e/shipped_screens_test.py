#!/usr/bin/env python3
"""The shipped menu and background as four terminals draw them: a caller's GB2312
terminal (the door's bytes through `luit -encoding GB2312` under tmux, whose locale
gives every GB2312 character two columns, as a GB2312 terminal does), a UTF-8 caller's
terminal, one that draws ambiguous characters wide (the same locale, the door's
utf8-wide), and the sysop's view. Every cell the art draws (frames, shadows, symbols,
texts) shows the character the screen tool put there, a frame cell is never taken by a
stray Chinese character, the door's prompts land inside the frames, and the menu drawn
again after the background lands on the same cells."""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata
import unittest
from unittest import mock

from caller_line import FOSSIL, prepare_node
from door_terminal import ARGS, DoorTerminal, main

CHOOSE, SAVE = "请选择...", "存盘否(Y/N)?"


def screen_tool():
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(ARGS.node)), "tools"))
    import make_screens
    return make_screens


def gb2312_characters():
    found = []
    for lead in range(0xA1, 0xFF):
        for trail in range(0xA1, 0xFF):
            try:
                found.append(bytes([lead, trail]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return found


def build_gb2312_width_locale(directory):
    """A UTF-8 locale in which every GB2312 character is two columns wide: C.UTF-8's
    character map with GB2312's letters, symbols and box lines made wide."""
    with gzip.open("/usr/share/i18n/charmaps/UTF-8.gz", "rt") as source:
        charmap = source.read()
    narrow = sorted(ord(c) for c in gb2312_characters()
                    if unicodedata.east_asian_width(c) not in "WF")
    widths = "".join("<U%04X> 2\n" % code for code in narrow)
    charmap = charmap.replace("END WIDTH", widths + "END WIDTH", 1)
    path = os.path.join(directory, "gb2312-width")
    with open(path, "w") as target:
        target.write(charmap)
    subprocess.run(["localedef", "-c", "-i", "C", "-f", path,
                    os.path.join(directory, "C.UTF-8")], capture_output=True)
    if not os.path.isdir(os.path.join(directory, "C.UTF-8")):
        raise AssertionError("localedef made no locale")


def cell_width(character, gb2312_terminal):
    if gb2312_terminal and ord(character) >= 0x80:
        return 2
    return 2 if unicodedata.east_asian_width(character) in "WF" else 1


def second_column(character):
    """What a Unicode terminal shows beside a GB2312 character it draws one column wide:
    a box line's rightward line run on (heavy or light as Unicode names that arm), else
    a blank."""
    words = unicodedata.name(character, "").split()
    if words[:2] != ["BOX", "DRAWINGS"]:
        return " "
    rightward = {"RIGHT", "HORIZONTAL"}
    weights = {"LIGHT": "─", "HEAVY": "━"}
    if words[2] in weights:  # one weight for every arm
        return weights[words[2]] if rightward & set(words) else " "
    arms = []
    for word in words[2:]:
        if word in weights:
            if rightward & set(arms):
                return weights[word]
            arms = []
        else:
            arms.append(word)
    return " "


def cells_of(screen, gb2312_terminal):
    """(row, column) -> what the cell shows, both from 1; '' for the second column of a
    two-column character."""
    cells = {}
    for row, line in enumerate(screen.split("\n")[:25], start=1):
        column = 1
        for character in line:
            cells[row, column] = character
            if cell_width(character, gb2312_terminal) == 2:
                cells[row, column + 1] = ""
            column += cell_width(character, gb2312_terminal)
        for rest in range(column, 81):
            cells[row, rest] = " "
    return cells


class ShippedScreensTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tool = screen_tool()
        cls.locales = tempfile.mkdtemp(prefix="pinbod-locale.")
        build_gb2312_width_locale(cls.locales)
        cls.art = {name: make() for name, make in cls.tool.SCREENS}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales, ignore_errors=True)

    def test_the_shipped_files_are_what_the_tool_writes(self):
        for name, canvas in self.art.items():
            with self.subTest(screen=name), open(os.path.join(ARGS.node, name), "rb") as f:
                shipped = f.read()
                self.assertEqual(shipped, self.tool.to_ansi(canvas))
                # Cleared and homed first: xterm-like terminals leave the cursor put.
                self.assertTrue(shipped.startswith(b"\x1b[0m\x1b[2J\x1b[H"))

    def assert_drawn(self, cells, name, gb2312_terminal):
        """Every cell the art draws shows its character; beside a two-column one stands
        its own second column (or, where Unicode draws it narrow, what keeps a frame
        joined there)."""
        wrong = []
        for (row, column), cell in self.art_cells(name).items():
            character, _, kind = cell
            if kind == "x" or character == " ":
                continue
            shown = cells[row, column]
            beside = cells.get((row, column + 1), "")
            if shown != character:
                wrong.append(f"row {row} column {column}: {shown!r} for {character!r}")
            elif kind == "w" and beside != self.beside(character, gb2312_terminal):
                wrong.append(f"row {row} column {column + 1}: {beside!r} beside {shown!r}")
        self.assertEqual(wrong, [])
        frame = [c for c, _, kind in self.art_cells(name).values()
                 if kind == "w" and self.tool.is_box_drawing(c)]
        self.assertGreater(len(frame), 100)  # the frames are among the cells checked

    @staticmethod
    def beside(character, gb2312_terminal):
        if cell_width(character, gb2312_terminal) == 2:
            return ""
        return second_column(character)

    def art_cells(self, name):
        canvas = self.art[name]
        return {(r, c): canvas.cells[r][c] for r in range(1, 26) for c in range(1, 81)
                if canvas.cells[r][c] is not None}

    def walk(self, terminal, gb2312_terminal, logon=False):
        """Menu, the background of the write path, the menu again after it, quit."""
        if logon:
            terminal.wait_for("Please enter your name")
            terminal.keys("Enter")
        first_menu = cells_of(terminal.wait_for(CHOOSE), gb2312_terminal)
        self.assert_drawn(first_menu, "pinbod.ans", gb2312_terminal)
        self.assertEqual("".join(first_menu[19, c] for c in range(35, 44)), CHOOSE)

        terminal.keys("w")
        background = cells_of(terminal.wait_for("行1:"), gb2312_terminal)
        self.assert_drawn(background, "hqwrbg.ans", gb2312_terminal)
        self.assertEqual(background[15, 8], "行")  # the line labels inside the entry box
        for _ in range(5):
            terminal.keys("Enter")
        terminal.wait_for(SAVE)
        self.assertEqual(cells_of(terminal.screen(), gb2312_terminal)[20, 12], "存")
        terminal.keys("n")
        # Drawn over the background, the menu lands on the same cells of the door's
        # window (row 25 is the sysop's status line, whose clock moves on).
        again = cells_of(self.wait_for_menu_again(terminal), gb2312_terminal)
        window = [cell for cell in first_menu if cell[0] <= 24]
        self.assertEqual([again[cell] for cell in window], [first_menu[cell] for cell in window])

        terminal.keys("q")
        self.assertEqual(terminal.wait_for_exit()[0], 0)

    @staticmethod
    def wait_for_menu_again(terminal, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            screen = terminal.screen()
            if CHOOSE in screen and SAVE not in screen:
                return screen
            time.sleep(0.05)
        raise AssertionError("the menu did not come back:\n" + terminal.screen())

    def caller_terminal(self, settings):
        terminal = DoorTerminal()
        self.addCleanup(terminal.close)
        prepare_node(terminal.node, FOSSIL[0])
        return terminal, dict(settings, PINBOD_COM1="stdio", PINBOD_CONSOLE="none")

    def test_a_gb2312_caller_through_luit(self):
        terminal, settings = self.caller_terminal({})
        with mock.patch.dict(os.environ, LOCPATH=self.locales, LC_ALL="C.UTF-8"):
            terminal.start("pinbod", settings=settings,
                           before=["luit", "-encoding", "GB2312", "--"])
        self.walk(terminal, gb2312_terminal=True)

    def test_a_utf8_caller_whose_terminal_draws_ambiguous_characters_wide(self):
        # The locale that gives every GB2312 character two columns is such a terminal.
        terminal, settings = self.caller_terminal({"PINBOD_CALLER_CHARSET": "utf8-wide"})
        with mock.patch.dict(os.environ, LOCPATH=self.locales, LC_ALL="C.UTF-8"):
            terminal.start("pinbod", settings=settings)
        self.walk(terminal, gb2312_terminal=True)

    def test_a_utf8_caller(self):
        terminal, settings = self.caller_terminal({"PINBOD_CALLER_CHARSET": "utf8"})
        terminal.start("pinbod", settings=settings)
        self.walk(terminal, gb2312_terminal=False)

    def test_the_sysops_view(self):
        terminal = DoorTerminal()
        self.addCleanup(terminal.close)
        terminal.start("pinbod")
        self.walk(terminal, gb2312_terminal=False, logon=True)


if __name__ == "__main__":
    main()
