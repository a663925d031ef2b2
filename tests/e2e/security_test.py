#!/usr/bin/env python3
"""What a caller can do to the node and the sysop, and cannot. Whatever bytes a caller
types or leaves on the wall, the sysop's terminal gets nothing from them but the view's
own text and curses' own sequences: no title, no clipboard, no query that would make the
terminal answer. A caller typing the bytes a terminal sends for the sysop's keys gets
ordinary input, never a chat, a hang-up or a change of time. A whole session writes no
file outside the node directory, and a link planted at the work file is never followed."""

import fcntl
import os
import re
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import threading
import time
import unicodedata
import unittest

from door_terminal import ARGS, main
from serial_test import CHOOSE, FOSSIL, LINES, READ_MORE, SAVE, Caller, line_label, prepare_node

ROWS, COLUMNS = 25, 80
MARKER = b"PWNED"
CHAT_BANNER = " 站长有话要跟您说.    请按[ESC]键退出.".encode("gb2312")
SYSOP_ABORT = "站长中断本程序的执行并回到BBS!".encode("gb2312")
VIEWER_MORE = "请按任意键观看留言".encode("gb2312")
VIEWER_NO_MORE = "没有了,请按任意键退出".encode("gb2312")

# Every kind of sequence a terminal acts on, most of them carrying the marker.
HOSTILE = [
    b"\x1b]0;PWNED\x07",                                 # OSC 0: window title, BEL ended
    b"\x1b]2;PWNED\x1b\\",                               # OSC 2, ST ended
    b"\x1b]52;c;UFdORUQ=\x07",                           # OSC 52: the clipboard
    b"\x1b]8;;http://PWNED/\x1b\\PWNED\x1b]8;;\x1b\\",   # OSC 8: a hyperlink
    b"\x1b]10;?\x07\x1b]11;?\x07\x1b]4;1;?\x07",         # colour queries
    b"\x1bP$qm\x1b\\\x1bPq#0;2;0;0;0PWNED\x1b\\",        # DCS: status request, sixel
    b"\x1b_PWNED\x1b\\\x1b^PWNED\x1b\\\x1bXPWNED\x1b\\",  # APC, PM, SOS
    b"\x9b31mPWNED\x9b2J\x9d0;PWNED\x9c\x90PWNED\x9c",   # C1 CSI, OSC, ST, DCS as bytes
    b"\x85\x84\x8d\x8e\x8f\x9e\x9f\x9a",                 # NEL IND RI SS2 SS3 PM APC DECID
    "\u009b31mPWNED\u009d0;PWNED\u009c\u0085\u008d\u009a".encode(),  # the same as UTF-8
    b"\x1b[?1049h\x1b[?47h\x1b[?1000h\x1b[?1003h\x1b[?1006h",        # screens, mouse
    b"\x1b[?2004h\x1b[?25l\x1b[?5h\x1b[?1h\x1b[?7l\x1b[?3h\x1b[?6h",  # DEC private modes
    b"\x1b[2J\x1b[3J\x1b[H\x1b[10;20r\x1b[5;5H\x1b[K\x1b[1;1f\x1b[5S\x1b[5T\x1b[3L",
    b"\x1b[6n\x1b[5n\x1b[?6n\x1b[c\x1b[>c\x1b[=c\x1b[x\x1b[>0q\x1b[?u",  # reports
    b"\x1b[21t\x1b[14t\x1b[18t\x1b[8;1;1t\x1b[2t",       # title report, window operations
    b"\x1b[200~PWNED\x1b[201~",                          # bracketed paste
    b"\x1b7\x1b8\x1b#8\x1bc\x1bZ\x1b=\x1b>\x1bD\x1bE\x1bM\x1bH",  # ESC-digit and -letter
    b"\x1b(0\x1b)0\x1b*0\x1b+0\x1bN\x1bO\x1bn\x1bo\x1b%G\x1b%@",  # charsets, shifts
    b"\x1b[1;31;5;7mPWNED\x1b[38;2;1;2;3m\x1b[0m\x1b[8m",  # SGR
    b"\x1b[4h\x1b[20h\x1b[12l\x0e\x0f\x05",              # insert, new line, echo; SO SI ENQ
    b"\x1bOP\x1b[21~\x1b[11~\x1bx",                      # key forms
]
# Every byte value, in order.
ALL_BYTES = bytes(range(256))


class HostTerminal:
    """What the sysop's xterm-256color makes of the view's output: the screen, and every
    part of the output that is not the view's own. The view is curses, which speaks a
    small and known part of xterm's language; anything else came from a caller."""

    # Cursor, erase, insert, delete, scroll, repeat and colour: CSI with numbers.
    PLAIN_FINALS = set("ABCDGHJKLMPSTXbdfmr@")
    # Cursor keys, wrapping, blinking and shown cursor, meta key, the curses screen.
    PRIVATE_MODES = {"1", "7", "12", "25", "1034", "1049"}
    SHORT_ESCAPES = {b"(B", b"=", b">", b"7", b"8", b"M"}  # charset, keypad, cursor, index
    TITLE_STACK = {"22;0;0", "23;0;0"}  # curses saves and restores the title, never sets it

    def __init__(self):
        self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        self.row = self.column = 0
        self.top, self.bottom = 0, ROWS - 1
        self.wrap_pending = False
        self.insert = False
        self.saved = (0, 0)
        self.last = " "
        self.unparsed = b""
        self.foreign = []      # (why, bytes) for everything not the view's own
        self.sequences = []    # every escape sequence, whole
        self.bells = 0

    # -- the parts of the output

    def feed(self, data):
        data = self.unparsed + data
        i = 0
        while i < len(data):
            used = self._take(data, i)
            if used == 0:
                break  # an incomplete sequence or character: the rest comes later
            i += used
        self.unparsed = data[i:]

    def finish(self):
        if self.unparsed:
            self.foreign.append(("unfinished", self.unparsed))
            self.unparsed = b""

    def _take(self, data, i):
        byte = data[i]
        if byte == 0x1B:
            return self._escape(data, i)
        if byte < 0x20 or byte == 0x7F:
            self._control(byte)
            return 1
        if byte < 0x80:
            self._put(chr(byte))
            return 1
        length = 2 if 0xC2 <= byte <= 0xDF else 3 if 0xE0 <= byte <= 0xEF else (
            4 if 0xF0 <= byte <= 0xF4 else 0)
        if length == 0:
            self.foreign.append(("not UTF-8", data[i:i + 1]))
            return 1
        if i + length > len(data):
            return 0
        try:
            character = data[i:i + length].decode("utf-8")
        except UnicodeDecodeError:
            self.foreign.append(("not UTF-8", data[i:i + 1]))
            return 1
        if 0x80 <= ord(character) <= 0x9F:
            self.foreign.append(("C1 control", data[i:i + length]))
        else:
            self._put(character)
        return length

    def _escape(self, data, i):
        if i + 1 >= len(data):
            return 0
        kind = data[i + 1]
        if kind == ord("["):
            end = i + 2
            while end < len(data) and 0x20 <= data[end] <= 0x3F:
                end += 1
            if end >= len(data):
                return 0
            sequence = data[i:end + 1]
            self.sequences.append(sequence)
            if not 0x40 <= data[end] <= 0x7E or not self._csi(sequence.decode("latin-1")):
                self.foreign.append(("control sequence", sequence))
            return end + 1 - i
        if kind in b"]PX^_":  # OSC, DCS, SOS, PM, APC: strings, never curses'
            ends = [data.find(b"\x1b\\", i + 2)]
            if kind == ord("]"):
                ends.append(data.find(b"\x07", i + 2) - 1)
            ends = [e + 2 for e in ends if e >= 0]
            if not ends:
                return 0
            sequence = data[i:min(ends)]
            self.sequences.append(sequence)
            self.foreign.append(("string sequence", sequence))
            return len(sequence)
        end = i + 1
        while end < len(data) and 0x20 <= data[end] <= 0x2F:
            end += 1
        if end >= len(data):
            return 0
        sequence = data[i:end + 1]
        self.sequences.append(sequence)
        if sequence[1:] in self.SHORT_ESCAPES:
            self._short_escape(sequence[1:])
        else:
            self.foreign.append(("escape sequence", sequence))
        return len(sequence)

    # -- what the view's own parts do to the screen

    def _csi(self, sequence):
        parameters, final = sequence[2:-1], sequence[-1]
        if parameters.startswith("?"):
            modes = parameters[1:].split(";")
            if final not in "hl" or not set(modes) <= self.PRIVATE_MODES:
                return False
            if "1049" in modes:
                self._erase(0, 0, ROWS - 1, COLUMNS - 1)
            return True
        if not re.fullmatch(r"[0-9;]*", parameters):
            return False
        if final == "t":
            return parameters in self.TITLE_STACK
        if final in "hl":
            if parameters != "4":
                return False
            self.insert = final == "h"
            return True
        if final not in self.PLAIN_FINALS:
            return False
        numbers = [int(p) if p else 0 for p in parameters.split(";")]
        first = numbers[0] or 1
        if final != "b":
            self.wrap_pending = False
        if final in "Hf":
            self.row = min(max(first, 1), ROWS) - 1
            column = numbers[1] if len(numbers) > 1 and numbers[1] else 1
            self.column = min(column, COLUMNS) - 1
        elif final == "A":
            self.row = max(self.row - first, 0)
        elif final == "B":
            self.row = min(self.row + first, ROWS - 1)
        elif final == "C":
            self.column = min(self.column + first, COLUMNS - 1)
        elif final == "D":
            self.column = max(self.column - first, 0)
        elif final == "G":
            self.column = min(first, COLUMNS) - 1
        elif final == "d":
            self.row = min(first, ROWS) - 1
        elif final == "J":
            start = {0: (self.row, self.column), 1: (0, 0)}.get(numbers[0], (0, 0))
            stop = (self.row, self.column) if numbers[0] == 1 else (ROWS - 1, COLUMNS - 1)
            self._erase(*start, *stop)
        elif final == "K":
            start = 0 if numbers[0] in (1, 2) else self.column
            stop = self.column if numbers[0] == 1 else COLUMNS - 1
            self._erase(self.row, start, self.row, stop)
        elif final == "X":
            self._erase(self.row, self.column, self.row, min(self.column + first, COLUMNS) - 1)
        elif final == "@":
            line = self.cells[self.row]
            line[self.column:] = ([" "] * first + line[self.column:])[:COLUMNS - self.column]
        elif final == "P":
            line = self.cells[self.row]
            line[self.column:] = (line[self.column + first:] + [" "] * first)[
                :COLUMNS - self.column]
        elif final in "LM":
            if self.top <= self.row <= self.bottom:
                self._scroll(self.row, self.bottom, first if final == "M" else -first)
                self.column = 0
        elif final in "ST":
            self._scroll(self.top, self.bottom, first if final == "S" else -first)
        elif final == "r":
            self.top = (numbers[0] or 1) - 1
            self.bottom = (numbers[1] if len(numbers) > 1 and numbers[1] else ROWS) - 1
            self.row = self.column = 0
        elif final == "b":
            for _ in range(first):
                self._put(self.last)
        return True  # "m": colours leave the text as it is

    def _short_escape(self, kind):
        if kind == b"7":
            self.saved = (self.row, self.column)
        elif kind == b"8":
            self.row, self.column = self.saved
            self.wrap_pending = False
        elif kind == b"M":
            if self.row == self.top:
                self._scroll(self.top, self.bottom, -1)
            else:
                self.row = max(self.row - 1, 0)

    def _control(self, byte):
        if byte == 0x0D:
            self.column = 0
        elif byte == 0x0A:
            self._line_feed()
        elif byte == 0x08:
            self.column = max(self.column - 1, 0)
        elif byte == 0x09:
            self.column = min((self.column // 8 + 1) * 8, COLUMNS - 1)
        elif byte == 0x07:
            self.bells += 1  # curses' beep; the PC console beeps at a BEL it is shown
        else:
            self.foreign.append(("C0 control", bytes([byte])))
            return
        self.wrap_pending = False

    def _line_feed(self):
        if self.row == self.bottom:
            self._scroll(self.top, self.bottom, 1)
        else:
            self.row = min(self.row + 1, ROWS - 1)

    def _put(self, character):
        width = 2 if unicodedata.east_asian_width(character) in "WF" else 1
        if self.wrap_pending or self.column + width > COLUMNS:
            self.column = 0
            self._line_feed()
            self.wrap_pending = False
        line = self.cells[self.row]
        cells = [character] + [""] * (width - 1)
        if self.insert:
            line[self.column:] = (cells + line[self.column:])[:COLUMNS - self.column]
        else:
            line[self.column:self.column + width] = cells
        self.last = character
        self.column += width
        if self.column >= COLUMNS:
            self.column = COLUMNS - 1
            self.wrap_pending = True

    def _erase(self, top, left, bottom, right):
        for row in range(top, bottom + 1):
            first = left if row == top else 0
            last = right if row == bottom else COLUMNS - 1
            self.cells[row][first:last + 1] = [" "] * (last + 1 - first)

    def _scroll(self, top, bottom, count):
        """Rows top..bottom move up by count (down when it is negative)."""
        region = self.cells[top:bottom + 1]
        count = max(-len(region), min(count, len(region)))
        blank = [[" "] * COLUMNS for _ in range(abs(count))]
        region = region[count:] + blank if count >= 0 else blank + region[:count]
        self.cells[top:bottom + 1] = region

    def text(self):
        return "\n".join("".join(row) for row in self.cells)

    def row_text(self, row):
        return "".join(self.cells[row])


class SysopTerminal:
    """The sysop's terminal: a pty of 80x25 whose every output byte the test reads."""

    def __init__(self, test):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.screen = HostTerminal()
        self.raw = bytearray()
        self.lock = threading.Lock()
        self.stopped = threading.Event()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        test.addCleanup(self.close)

    def _read(self):
        while not self.stopped.is_set():
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            with self.lock:
                self.raw += data
                self.screen.feed(data)

    def type(self, keys):
        os.write(self.master, keys)

    def wait_for(self, text, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            with self.lock:
                if self.screen.foreign:  # the screen drawn from here on means nothing
                    raise AssertionError(f"not the view's own: {self.screen.foreign[:10]!r}")
                if text in self.screen.text():
                    return self.screen.text()
            time.sleep(0.02)
        raise AssertionError(f"{text!r} did not appear; the sysop's screen was:\n"
                             f"{self.screen.text()}")

    def text(self):
        with self.lock:
            return self.screen.text()

    def status_row(self):
        with self.lock:
            return self.screen.row_text(ROWS - 1)

    def drain(self):
        """Everything the door wrote, once it has ended."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0)
            if not ready:
                break
            time.sleep(0.05)
        self.stopped.set()
        self.reader.join()
        self.screen.finish()

    def close(self):
        self.stopped.set()
        self.reader.join()
        os.close(self.master)
        os.close(self.slave)


def wall_record(name, lines, date=b"01-02-95", time_of_day=b"10:20", place=b"Elsewhere"):
    """One 492-byte wall record: each field a length byte and its capacity."""
    def field(text, capacity):
        assert len(text) <= capacity
        return bytes([len(text)]) + text + bytes(capacity - len(text))
    lines = list(lines) + [b""] * (5 - len(lines))
    return (field(name, 35) + field(date, 8) + field(time_of_day, 5) + field(place, 35) +
            b"".join(field(line, 80) for line in lines))


def pieces(blob, size):
    return [blob[i:i + size] for i in range(0, len(blob), size)]


def hostile_wall():
    """A wall whose every field holds hostile bytes, each entry named by a tag that shows
    when the sysop's screen draws it."""
    packed = []
    for sequence in HOSTILE:  # whole sequences, a line full at a time
        if packed and len(packed[-1]) + len(sequence) <= 80:
            packed[-1] += sequence
        else:
            packed.extend(pieces(sequence, 80))
    lines = pieces(ALL_BYTES, 80) + packed
    records = []
    for number, first in enumerate(range(0, len(lines), 5)):
        tag = b"Tag%02d " % number
        name = (tag + HOSTILE[number % len(HOSTILE)])[:35]
        records.append((tag.strip(), wall_record(
            name, lines[first:first + 5], date=b"\x1b]0;PW\x07", time_of_day=b"\x9b2J\x07",
            place=HOSTILE[0])))
    return records


class DoorProcess:
    """A program of the suite in a scratch node, the caller on a pty named as COM1, the
    sysop's terminal either a pty the test reads or none at all."""

    def __init__(self, test, program="pinbod", wall=None, sysop=None, wrapper=(), links=(),
                 caller_name=None):
        self.workdir = tempfile.mkdtemp(prefix="pinbod-security.")
        test.addCleanup(shutil.rmtree, self.workdir, ignore_errors=True)
        self.node = os.path.join(self.workdir, "node")
        shutil.copytree(ARGS.node, self.node)
        prepare_node(self.node, FOSSIL[0])
        if caller_name is not None:  # the name the caller gave the BBS
            with open(self.path("DOOR.SYS"), "rb") as file:
                lines = file.read().split(b"\r\n")
            lines[9] = caller_name
            with open(self.path("DOOR.SYS"), "wb") as file:
                file.write(b"\r\n".join(lines))
        if wall is not None:
            with open(self.path("pinbod.dat"), "wb") as file:
                file.write(wall)
        for make_link in links:
            make_link(self)
        self.caller = Caller()
        test.addCleanup(self.caller.close)
        environment = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8",
                           PINBOD_COM1=self.caller.path)
        environment.pop("LC_ALL", None)
        if sysop is None:
            environment["PINBOD_CONSOLE"] = "none"
            streams = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        else:
            environment.pop("PINBOD_CONSOLE", None)
            streams = dict(stdin=sysop.slave, stdout=sysop.slave)
        self.process = subprocess.Popen([*wrapper, os.path.join(ARGS.bin, program)],
                                        cwd=self.node, env=environment, start_new_session=True,
                                        stderr=subprocess.DEVNULL, **streams)
        test.addCleanup(self._stop)

    def path(self, name):
        return os.path.join(self.node, name)

    def wall(self):
        with open(self.path("pinbod.dat"), "rb") as file:
            return file.read()

    def _stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def wait_for_exit(self, seconds=30):
        return self.process.wait(timeout=seconds)

    def write_entry(self, lines=LINES, at_save=b"", wait=None):
        """W, the five lines (each followed by `wait(n)` once it is in), then Y."""
        caller = self.caller
        caller.type(b"W")
        caller.read_until(line_label(1))
        for number, line in enumerate(lines, start=1):
            caller.type(line + b"\r")
            caller.read_until(line_label(number + 1) if number < 5 else SAVE)
            if wait:
                wait(number)
        caller.type(at_save + b"Y")
        caller.read_until(CHOOSE)


class SysopTerminalTest(unittest.TestCase):
    """No caller byte reaches the sysop's terminal as a control: not echoed as it is
    typed, not shown from the wall after it was saved, not in a chat, not from a wall file
    that holds them raw, not in the name the caller gave the BBS."""

    def check_terminal(self, sysop):
        sysop.drain()
        screen = sysop.screen
        self.assertEqual(screen.foreign, [], "parts of the output that are not the view's")
        for sequence in screen.sequences:
            self.assertNotIn(MARKER, sequence)

    def test_wall_door(self):
        sysop = SysopTerminal(self)
        records = hostile_wall()
        door = DoorProcess(self, wall=b"".join(record for _, record in records), sysop=sysop,
                           caller_name=b"Mara\x1b]0;PWNED\x07 Quill\x9b2J\x1b[6n")
        caller = door.caller
        caller.read_until(CHOOSE)
        sysop.wait_for("请选择...")
        sysop.wait_for("MARA←]0;PWNED•")  # the status row

        # The planted wall, entry by entry.
        caller.type(b"R")
        for tag, _ in records:
            caller.read_until(READ_MORE)
            sysop.wait_for(tag.decode())
            caller.type(b" ")
        caller.read_until(CHOOSE)

        # Typed: echoed as the caller types, then saved and shown from the wall. A ';'
        # stacks the rest of a line for the next line input, so only the last line has any.
        catalogue = b"".join(HOSTILE)
        plain = catalogue.replace(b";", b"")
        typed = [bytes(range(128)).replace(b"\r", b"").replace(b";", b""),
                 bytes(range(128, 256)), plain[:len(plain) // 2], plain[len(plain) // 2:],
                 catalogue]
        typed = [line + b" End%d" % number for number, line in enumerate(typed, start=1)]
        door.write_entry(typed, wait=lambda number: sysop.wait_for(f"End{number}"))
        caller.type(b"R")
        caller.read_until(READ_MORE)
        sysop.wait_for("Quill¢2j←[6n")
        caller.type(b"\x1b")
        caller.read_until(CHOOSE)

        # A chat shows every key from either side; the caller's Esc ends it.
        sysop.type(b"\x1bOQ")  # F2
        caller.read_until(CHAT_BANNER)
        caller.type(ALL_BYTES.replace(b"\x1b", b"") + b" ChatEnd")
        sysop.wait_for("ChatEnd")
        caller.type(b"\x1b")
        caller.read_until(CHOOSE)

        caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        self.check_terminal(sysop)

    def test_viewer(self):
        sysop = SysopTerminal(self)
        records = hostile_wall()
        door = DoorProcess(self, "pinview", wall=b"".join(record for _, record in records),
                           sysop=sysop)
        for page in range(0, len(records), 3):
            prompt = VIEWER_MORE if page + 3 < len(records) else VIEWER_NO_MORE
            door.caller.read_until(prompt)
            sysop.wait_for(records[min(page + 2, len(records) - 1)][0].decode())
            door.caller.type(b" ")
        self.assertEqual(door.wait_for_exit(), 0)
        self.check_terminal(sysop)


# The bytes terminals and PCs send for the keys the sysop steps in with.
SYSOP_KEY_FORMS = [
    b"\x1bOP\x1bOQ\x1bOR\x1bOS",                          # F1-F4 of an xterm
    b"\x1b[11~\x1b[12~\x1b[13~\x1b[14~",                  # F1-F4 of a VT220
    b"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",  # F5-F10
    b"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",               # F1-F5 of the Linux console
    b"\x1b[1;2P\x1b[1;5Q\x1b[15;3~\x1b[21;2~",            # F-keys with Shift, Ctrl, Alt
    b"\x1bx\x1bc\x1bh\x1bX\x1bC\x1bH",                    # Alt-X, Alt-C, Alt-H as ESC and key
    bytes([0x80 | ord(key) for key in "xch"]),               # ... as meta bytes
    b"\x00\x3b\x00\x3c\x00\x3d\x00\x3e\x00\x41\x00\x42\x00\x43\x00\x44",  # PC: F1-F4, F7-F10
    b"\x00\x2d\x00\x2e\x00\x23",                          # PC: Alt-X, Alt-C, Alt-H
    b"\x8fP\x9b21~" + "\u008fP\u009b21~".encode(),          # SS3 and CSI as C1
]
EMOTICONS = [b":-)", b":-(", b":-D", b"^o^", b":-<", b":-I", b"@%&$%&"]


def as_line_input(typed):
    """What a line input keeps of typed keys: no NUL, Ctrl-A or Ctrl-N, other controls
    as dots."""
    kept = bytearray()
    for byte in typed:
        if byte in (0, 1, 14):
            continue
        kept.append(ord(".") if byte < 32 and byte not in (8, 9, 13) else byte)
    return bytes(kept)


class CallerSendsSysopKeysTest(unittest.TestCase):
    """The sysop's keys come from the sysop's keyboard only: the same bytes from the
    caller are ordinary input, in the line input and at a key prompt."""

    def countdown(self, sysop):
        found = re.search(r"(-?\d+):(\d\d)\s*$", sysop.status_row())
        self.assertIsNotNone(found, sysop.status_row())
        return int(found.group(1)), found.group(0)

    def check_program(self, program):
        sysop = SysopTerminal(self)
        door = DoorProcess(self, program, sysop=sysop)
        caller = door.caller
        caller.read_until(CHOOSE)
        sysop.wait_for("MARA QUILL")
        minutes, _ = self.countdown(sysop)

        typed = [b"".join(SYSOP_KEY_FORMS[i::5]).replace(b";", b"") for i in range(5)]
        door.write_entry(typed, at_save=b"".join(SYSOP_KEY_FORMS))
        record = door.wall()[:492]
        for number, line in enumerate(typed):
            start = 87 + 81 * number
            kept = as_line_input(line)[:80]
            self.assertEqual(record[start:start + 1 + len(kept)], bytes([len(kept)]) + kept)

        received = caller.received
        self.assertNotIn(CHAT_BANNER, received, "a chat started")
        self.assertNotIn(SYSOP_ABORT, received, "the sysop's exit")
        for emoticon in EMOTICONS:
            self.assertNotIn(emoticon, received, "a sysop key's emoticon")
        self.assertNotIn("F10=", sysop.status_row(), "the key help replaced the status row")
        self.assertNotIn("F3---", sysop.text(), "the help window opened")
        left, reading = self.countdown(sysop)
        self.assertTrue(minutes - 2 <= left <= minutes, f"{minutes} minutes, then {left}")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.countdown(sysop)[1] == reading:
            time.sleep(0.05)
        self.assertNotEqual(self.countdown(sysop)[1], reading, "the countdown stopped")

        # The same key from the sysop's keyboard does act.
        sysop.type(b"\x1bOP")  # F1
        sysop.wait_for("F10=")
        caller.type(b"Q")
        self.assertEqual(door.wait_for_exit(), 0)
        sysop.drain()
        self.assertEqual(sysop.screen.foreign, [])

    def test_wall_door(self):
        self.check_program("pinbod")

    def test_emoticon_build(self):
        self.check_program("pinbodx")


def wall_names(wall):
    """The writers' names of a wall file's records, in order."""
    return [wall[i + 1:i + 1 + wall[i]] for i in range(0, len(wall), 492)]


def whole_session(door):
    """The caller writes and saves an entry, reads it back and leaves."""
    door.caller.read_until(CHOOSE)
    door.write_entry()
    door.caller.type(b"R")
    door.caller.read_until(READ_MORE)
    door.caller.type(b"\x1b")
    door.caller.read_until(CHOOSE)
    door.caller.type(b"Q")


def viewer_session(door):
    door.caller.read_until(VIEWER_NO_MORE)
    door.caller.type(b" ")


TRACE = re.compile(r"^\d+ +(\w+)\((.*)\) += (-?\d+)(?:<(.*)>)?")
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')
DESCRIPTOR = re.compile(r"(?:^|, )(\d+)<([^>]*)>")
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")
# System calls that change the file system at a name; fd-based ones at the file open.
CHANGES_NAMES = {"creat", "rename", "renameat", "renameat2", "unlink", "unlinkat", "rmdir",
                 "link", "linkat", "symlink", "symlinkat", "chmod", "fchmodat", "chown",
                 "lchown", "fchownat", "truncate", "mkdir", "mkdirat", "mknod", "mknodat",
                 "utime", "utimes", "utimensat", "futimesat", "setxattr", "lsetxattr",
                 "removexattr", "lremovexattr"}
CHANGES_OPEN_FILE = {"fchmod", "fchown", "ftruncate", "fsetxattr", "fremovexattr"}


def unquote(text):
    return text.encode("latin-1").decode("unicode_escape")


def changed_paths(log, cwd):
    """(system call, absolute path) for everything a traced run created, wrote, renamed,
    unlinked, linked or changed the mode or owner of. Failed calls changed nothing."""
    changes = []
    unfinished = {}
    for line in log.splitlines():
        if line.endswith(" <unfinished ...>"):  # another thread ran in the middle
            pid, _, start = line[:-len(" <unfinished ...>")].partition(" ")
            unfinished[pid] = start
            continue
        resumed = re.match(r"^(\d+) <\.\.\. \w+ resumed>(.*)", line)
        if resumed and resumed.group(1) in unfinished:
            line = f"{resumed.group(1)} {unfinished.pop(resumed.group(1))}{resumed.group(2)}"
        found = TRACE.match(line)
        if not found:
            continue
        call, arguments, result, opened = found.groups()
        if int(result) < 0:
            continue
        if call in ("chdir", "fchdir"):
            raise AssertionError(f"the program changed its directory: {line}")
        directories = {int(fd): path for fd, path in DESCRIPTOR.findall(arguments)}
        if call in ("open", "openat", "openat2"):
            if not any(flag in arguments for flag in WRITE_FLAGS):
                continue
        elif call in CHANGES_OPEN_FILE:
            changes.extend((call, path) for path in directories.values())
            continue
        elif call not in CHANGES_NAMES:
            continue
        # A relative name is taken from the directory descriptor before it, or the
        # current directory.
        base = next(iter(directories.values()), cwd) if call.endswith("at") or (
            call in ("openat2", "renameat2")) else cwd
        names = [unquote(name) for name in QUOTED.findall(arguments)]
        if call in ("symlink", "symlinkat"):
            names = names[1:]  # the link's own name; its text is no path opened
        changes.extend((call, os.path.normpath(os.path.join(base, name))) for name in names)
        if opened:
            changes.append((call, opened))
    return changes


def share_wall(door):
    """The node's wall a link to the one wall of the nodes, in a directory beside it."""
    shared = os.path.join(door.workdir, "shared")
    os.mkdir(shared)
    with open(os.path.join(shared, "pinbod.dat"), "wb") as file:
        file.write(wall_record(b"Ilse Varga", [b"an older entry"]))
    os.symlink(os.path.join(shared, "pinbod.dat"), door.path("pinbod.dat"))


class FilesTest(unittest.TestCase):
    """A whole session changes nothing outside the node directory but terminals, and,
    for a wall that is a link, the wall's own directory."""

    def traced(self, program, session, links=()):
        self.assertIsNotNone(shutil.which("strace"), "strace is missing: scripts/setup has it")
        log = os.path.join(tempfile.mkdtemp(prefix="pinbod-trace."), "trace")
        self.addCleanup(shutil.rmtree, os.path.dirname(log), ignore_errors=True)
        sysop = SysopTerminal(self)
        wall = None if links else wall_record(b"Ilse Varga", [b"an older entry"])
        # LeakSanitizer cannot run under a tracer: a sanitizer build checks leaks elsewhere.
        asan = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        door = DoorProcess(self, program, wall=wall, sysop=sysop, links=links, wrapper=(
            "env", "ASAN_OPTIONS=" + asan,
            "strace", "-f", "-qq", "-y", "-e", "trace=%file,fchmod,fchown,ftruncate",
            "-o", log, "--"))
        session(door)
        self.assertEqual(door.wait_for_exit(), 0)
        with open(log, encoding="latin-1") as trace:
            changes = changed_paths(trace.read(), door.node)
        node = os.path.realpath(door.node)
        # The directory of the file the node's wall stands for: the node's own, or the
        # linked wall's.
        wall_directory = os.path.dirname(os.path.realpath(door.path("pinbod.dat")))
        inside = set()
        for call, path in changes:
            if re.fullmatch(r"/dev/(pts/\d+|tty\w*|ptmx|null)", path):
                continue
            real = os.path.realpath(path)
            in_node = real.startswith(node + os.sep)
            beside_wall = os.path.dirname(real) == wall_directory and (
                os.path.basename(real) in ("pinbod.dat", "temp.dat"))
            self.assertTrue(in_node or beside_wall, f"{call} of {path}")
            inside.add((call, os.path.relpath(real, node)))
        return inside

    def test_wall_door(self):
        changes = self.traced("pinbod", whole_session)
        self.assertIn(("rename", "pinbod.dat"), changes, "the trace saw the save")

    def test_viewer(self):
        self.assertEqual(self.traced("pinview", viewer_session), set(), "the viewer changes")

    def test_wall_door_on_a_linked_wall(self):
        changes = self.traced("pinbod", whole_session, links=[share_wall])
        self.assertIn(("rename", "../shared/pinbod.dat"), changes, "the trace saw the save")
        self.assertEqual({path for _, path in changes},
                         {"../shared/pinbod.dat", "../shared/temp.dat"})


class PlantedWorkFileTest(unittest.TestCase):
    """Whatever sits at "temp.dat" when a save starts is never written through: the save
    makes a file of its own there, and the wall gets the new entry."""

    def outside(self, door):
        return os.path.join(door.workdir, "outside.txt")

    def plant(self, door, how, directory):
        outside = self.outside(door)
        with open(outside, "wb") as file:
            file.write(b"the sysop's own file\n")
        os.chmod(outside, 0o600)
        temp = os.path.join(directory, "temp.dat")
        if how == "link to a file outside":
            os.symlink(outside, temp)
        elif how == "dangling link":
            os.symlink(os.path.join(door.workdir, "never-made.txt"), temp)
        elif how == "link to the wall":
            os.symlink("pinbod.dat", temp)
        elif how == "hard link to a file outside":
            os.link(outside, temp)

    def test_save_through_a_planted_work_file(self):
        for how in ("link to a file outside", "dangling link", "link to the wall",
                    "hard link to a file outside"):
            for linked in (False, True):
                with self.subTest(how, linked_wall=linked):
                    self.save_through_a_planted_work_file(how, linked)

    def save_through_a_planted_work_file(self, how, linked):
        """`linked`: the node's wall is a link, and the work file is planted beside the
        wall it links to."""
        def prepare(door):
            if linked:
                share_wall(door)
            self.plant(door, how, os.path.dirname(os.path.realpath(door.path("pinbod.dat"))))
        door = DoorProcess(self, wall=None if linked else wall_record(
            b"Ilse Varga", [b"an older entry"]), links=[prepare])
        wall_directory = os.path.dirname(os.path.realpath(door.path("pinbod.dat")))
        whole_session(door)
        self.assertEqual(door.wait_for_exit(), 0)
        self.assertEqual(wall_names(door.wall()), [b"Mara Quill", b"Ilse Varga"])
        self.assertEqual(os.path.islink(door.path("pinbod.dat")), linked)
        self.assertFalse(os.path.islink(os.path.join(wall_directory, "pinbod.dat")))
        self.assertFalse(os.path.lexists(os.path.join(wall_directory, "temp.dat")))
        self.assertFalse(os.path.lexists(door.path("temp.dat")))
        with open(self.outside(door), "rb") as file:
            self.assertEqual(file.read(), b"the sysop's own file\n")
        self.assertEqual(os.stat(self.outside(door)).st_mode & 0o777, 0o600)
        self.assertFalse(os.path.lexists(os.path.join(door.workdir, "never-made.txt")))


if __name__ == "__main__":
    main()
