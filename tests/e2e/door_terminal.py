"""Shared by the end-to-end tests: the sysop's terminal. Either tmux (80x25, UTF-8),
running a built door program in a scratch copy of the node directory, or a pty whose
output is read through a model of xterm, to see every byte the program sends it."""

import argparse
import fcntl
import os
import re
import select
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unicodedata
import unittest

ARGS = argparse.Namespace(bin=None, node=None)
ROWS, COLUMNS = 25, 80
# A scratch node is node/ without the empty wall it ships: a test starts with no wall
# file unless it plants one (run_script_test runs the shipped node as it is).
WITHOUT_THE_WALL = shutil.ignore_patterns("pinbod.dat")


def traced(*strace_words):
    """The words that run a program under strace with `strace_words`. LeakSanitizer
    cannot run under a tracer, so a sanitizer build checks leaks in the other runs."""
    asan = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    return ["env", "ASAN_OPTIONS=" + asan, "strace", *strace_words]


class DoorTerminal:
    """One door run: `start` it, read the screen, send keys, and wait for its end."""

    def __init__(self):
        self.workdir = tempfile.mkdtemp(prefix="pinbod-e2e.")
        self.node = os.path.join(self.workdir, "node")
        shutil.copytree(ARGS.node, self.node, ignore=WITHOUT_THE_WALL)
        self.socket = os.path.join(self.workdir, "tmux.sock")
        self.status = os.path.join(self.workdir, "status")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True,
                              capture_output=True, text=True).stdout

    def start(self, program="pinbod", *arguments, settings=None, before=(), shell="",
              rows=25, term="xterm-256color", lang="C.UTF-8"):
        """`settings`: environment for the program; `before`: words put before it (a
        command that limits it or runs it as another user); `shell`: shell commands run
        first, in the shell that starts it; `term` None runs it without TERM (tmux sets
        the pane's own, so the command itself sets it). `pid` is the program's process
        id."""
        # After the door ends, the status and whether the terminal came back in its
        # normal mode (canonical input, echo) are written beside the node.
        pid_file = os.path.join(self.workdir, "pid")
        terminal = ["env", "-u", "TERM"] if term is None else ["env", f"TERM={term}"]
        command = shlex.join([*before, *terminal, os.path.join(ARGS.bin, program), *arguments])
        options = []
        for name, value in (settings or {}).items():
            options += ["-e", f"{name}={value}"]
        self.tmux("new-session", "-d", "-x", "80", "-y", str(rows), "-e", f"LANG={lang}",
                  "-e", "TERM=xterm-256color", *options,
                  f"cd {self.node} && {shell} sh -c 'echo $$ > {pid_file}; exec \"$@\"' "
                  f"sh {command}; echo $? > {self.status}; "
                  f"stty -a | grep -o -- ' icanon\\| echo ' | tr -d ' ' | tr '\\n' ' ' "
                  f"> {self.status}.tty; sleep 60")
        deadline = time.monotonic() + 20
        while not os.path.exists(pid_file) or os.path.getsize(pid_file) == 0:
            if time.monotonic() > deadline:
                raise AssertionError("the program did not start")
            time.sleep(0.02)
        with open(pid_file) as pid:
            self.pid = int(pid.read())

    def screen(self):
        return self.tmux("capture-pane", "-p")

    def text(self):
        """The screen with lines that wrapped joined again."""
        return self.tmux("capture-pane", "-p", "-J")

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.05)
        raise AssertionError(f"{text!r} did not appear; the screen was:\n{self.screen()}")

    def wait_for_exit(self, seconds=20):
        """The exit status and the terminal's modes after the door."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if os.path.exists(self.status + ".tty"):
                time.sleep(0.1)
                with open(self.status) as status, open(self.status + ".tty") as tty:
                    return int(status.read()), tty.read().split()
            time.sleep(0.05)
        raise AssertionError("the door did not end; the screen was:\n" + self.screen())

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.workdir, ignore_errors=True)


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


class PtyTerminal:
    """The sysop's terminal as a pty of 80x25 whose every output byte the test reads, as
    `raw` and through `screen`, a HostTerminal."""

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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--node", required=True)
    known, rest = parser.parse_known_args()
    ARGS.bin, ARGS.node = known.bin, known.node
    unittest.main(module="__main__", argv=[sys.argv[0], *rest])
