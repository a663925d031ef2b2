#!/usr/bin/env python3
"""What a caller can do to the node and the sysop, and cannot. Whatever bytes a caller
types or leaves on the wall, the sysop's terminal gets nothing from them but the view's
own text and curses' own sequences: no title, no clipboard, no query that would make the
terminal answer. Nor does a reader's terminal: control bytes an old wall holds, and C1
bytes another caller typed, reach readers only as glyphs. A caller typing the bytes a terminal sends for the sysop's keys gets
ordinary input, never a chat, a hang-up or a change of time. A whole session writes no
file outside the node directory (but, for a wall that is a link, the wall and its work
file where the wall's file is), and a link planted at the work file is never followed."""

import os
import re
import shutil
import tempfile
import time
import unittest

from caller_line import CHOOSE, READ_MORE, LineDoor, Node, door_on_line, line_input_keeps
from door_terminal import PtyTerminal, main, traced
from wall_record import FIELDS, encode_record, split_records, wall_names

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
        records.append((tag.strip(), encode_record(
            name, lines[first:first + 5], date=b"\x1b]0;PW\x07", time_of_day=b"\x9b2J\x07",
            place=HOSTILE[0])))
    return records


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
        sysop = PtyTerminal(self)
        records = hostile_wall()
        door = door_on_line(self, wall=b"".join(record for _, record in records),
                            caller_name=b"Mara\x1b]0;PWNED\x07 Quill\x9b2J\x1b[6n", sysop=sysop)
        caller = door.caller
        caller.read_until(CHOOSE)
        sysop.wait_for("请选择...")
        sysop.wait_for("MARA.]0;PWNED.")  # the status row: the name's controls made harmless

        # The planted wall, entry by entry.
        caller.type(b"R")
        for tag, _ in records:
            caller.read_until(READ_MORE)
            sysop.wait_for(tag.decode())
            caller.type(b" ")
        caller.read_until(CHOOSE)

        # Typed: echoed as the caller types, then saved and shown from the wall. The bytes
        # go in pieces that fit the row after a line's label (an entry line holds 80 bytes,
        # from column 12), five lines an entry, each ended by a marker for the sysop's
        # screen to show. CR and LF end a line, so they are left out; a ';' stacks the
        # rest of a line for the next line input, so only the very last line has any.
        catalogue = b"".join(HOSTILE)
        plain = (ALL_BYTES.replace(b"\r", b"").replace(b"\n", b"") + catalogue).replace(b";", b"")
        typed = pieces(plain, 62)
        typed += [b""] * (4 - len(typed) % 5) + [catalogue[:62]]
        # A line's marker follows a Ctrl-B, which ends any sequence a piece was cut in.
        typed = [line + b"\x02 End%02d" % number for number, line in enumerate(typed)]
        for first in range(0, len(typed), 5):
            door.write_entry(typed[first:first + 5], each_line=lambda number, first=first:
                             sysop.wait_for("End%02d" % (first + number - 1)))
        caller.type(b"R")
        caller.read_until(READ_MORE)
        sysop.wait_for("Quill.2j.[6n")  # the name as stored, its control bytes as glyphs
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
        sysop = PtyTerminal(self)
        records = hostile_wall()
        door = door_on_line(self, "pinview", wall=b"".join(record for _, record in records),
                            sysop=sysop)
        for page in range(0, len(records), 3):
            prompt = VIEWER_MORE if page + 3 < len(records) else VIEWER_NO_MORE
            door.caller.read_until(prompt)
            sysop.wait_for(records[min(page + 2, len(records) - 1)][0].decode())
            door.caller.type(b" ")
        self.assertEqual(door.wait_for_exit(), 0)
        self.check_terminal(sysop)


class StoredControlsTest(unittest.TestCase):
    """An old wall holding control bytes (C1 as bytes, ESC sequences, BEL, DEL) reaches a
    reader only as glyphs, one '.' for each, in the door's R and in pinview, for a GBK
    and a UTF-8 caller alike; GBK characters around them stay whole, those whose bytes lie
    in C1's range (丂 is 81h 40h) as well."""

    NAME = b"Old\x1b]0;PWNED\x07 Writer"
    LINES = [b"A\x9b2JB", b"\x1b]52;c;UFdORUQ=\x07", "中\x1b[6n文".encode("gb2312"),
             b"\x9d0;PWNED\x9c\x7f", b"\x85 \x8d0\x90 q\x9c \x81\x40"]
    SHOWN = [b"A.2JB", b".]52;c;UFdORUQ=.", "中.[6n文", b".0;PWNED..", ". .0. q. 丂"]
    WALL = encode_record(NAME, LINES, date=b"\x9b2J-99", time_of_day=b"\x1bc:0")

    def check_reader(self, received, charset):
        def sent(text):
            return (text if isinstance(text, str) else text.decode("gbk")).encode(charset)
        self.assertIn(sent(b".2J-99 .c:0"), received)
        self.assertIn(sent(b"Old.]0;pwned. Writer"), received)
        for line in self.SHOWN:
            self.assertIn(sent(line), received)
        for stored in [self.NAME, *self.LINES, b"\x07", b"\x1b]", b"\x1bc"]:
            self.assertNotIn(stored, received)
        if charset == "gbk":  # in UTF-8 they are continuation bytes of characters
            for c1 in b"\x85\x8d\x90\x9b\x9c\x9d":
                self.assertNotIn(bytes([c1]), received)

    def test_readers(self):
        for charset in ["gb2312", "utf8"]:
            settings = {"PINBOD_CALLER_CHARSET": charset}
            python_charset = "utf-8" if charset == "utf8" else "gbk"
            with self.subTest("pinbod", charset=charset):
                door = LineDoor(self, Node(self, wall=self.WALL), settings=settings)
                door.caller.read_until(CHOOSE.decode("gb2312").encode(python_charset))
                door.caller.type(b"R")
                shown = door.caller.read_until(READ_MORE.decode("gb2312").encode(python_charset))
                self.check_reader(shown, python_charset)
                door.caller.type(b"\x1b")
                door.caller.read_until(CHOOSE.decode("gb2312").encode(python_charset))
                door.caller.type(b"Q")
                self.assertEqual(door.wait_for_exit(), 0)
            with self.subTest("pinview", charset=charset):
                door = LineDoor(self, Node(self, wall=self.WALL), "pinview", settings=settings)
                shown = door.caller.read_until(VIEWER_NO_MORE.decode("gb2312").encode(
                    python_charset))
                self.check_reader(shown, python_charset)
                door.caller.type(b" ")
                self.assertEqual(door.wait_for_exit(), 0)

    def test_what_one_caller_types_reaches_another_as_glyphs(self):
        # 81h-9Fh lead GBK characters: one with no trail after it is half a character and
        # is dropped; 80h leads none and is shown as a control.
        typed = [b"A\x9b2JB", b"\x9d0x\x9c\x07", "中".encode("gb2312") + b"\x80" + "文".encode("gb2312"),
                 b"\x8d-Zq\x9c", b"\x80\x80"]
        shown = [b"A2JB", b"0x.", "中.文", b"-Zq", b".."]
        node = Node(self)
        writer = LineDoor(self, node, caller=b"Ada Quill")
        writer.caller.read_until(CHOOSE)
        writer.write_entry(typed)
        writer.caller.type(b"Q")
        self.assertEqual(writer.wait_for_exit(), 0)
        for charset, python_charset in [("gb2312", "gb2312"), ("utf8", "utf-8")]:
            with self.subTest(charset=charset):
                reader = LineDoor(self, node, caller=b"Bo Lind",
                                  settings={"PINBOD_CALLER_CHARSET": charset})
                reader.caller.read_until(CHOOSE.decode("gb2312").encode(python_charset))
                reader.caller.type(b"R")
                received = reader.caller.read_until(
                    READ_MORE.decode("gb2312").encode(python_charset))
                for line in shown:
                    text = line if isinstance(line, str) else line.decode()
                    self.assertIn(text.encode(python_charset), received)
                for c1 in range(0x80, 0xA0):
                    self.assertNotIn(chr(c1).encode("latin-1" if charset == "gb2312" else
                                                    "utf-8"), received)
                reader.caller.type(b"\x1b")
                reader.caller.read_until(CHOOSE.decode("gb2312").encode(python_charset))
                reader.caller.type(b"Q")
                self.assertEqual(reader.wait_for_exit(), 0)

    def test_the_sysops_view(self):
        sysop = PtyTerminal(self)
        door = door_on_line(self, "pinview", wall=self.WALL, sysop=sysop)
        door.caller.read_until(VIEWER_NO_MORE)
        sysop.wait_for(".2J-99 .c:0 的时候, Old.]0;pwned. Writer 说")
        for line in self.SHOWN:
            sysop.wait_for("    " + (line if isinstance(line, str) else line.decode()))
        door.caller.type(b" ")
        self.assertEqual(door.wait_for_exit(), 0)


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


class CallerSendsSysopKeysTest(unittest.TestCase):
    """The sysop's keys come from the sysop's keyboard only: the same bytes from the
    caller are ordinary input, in the line input and at a key prompt."""

    def countdown(self, sysop):
        found = re.search(r"(-?\d+):(\d\d)\s*$", sysop.status_row())
        self.assertIsNotNone(found, sysop.status_row())
        return int(found.group(1)), found.group(0)

    def check_program(self, program):
        sysop = PtyTerminal(self)
        door = door_on_line(self, program, sysop=sysop)
        caller = door.caller
        caller.read_until(CHOOSE)
        sysop.wait_for("MARA QUILL")
        minutes, _ = self.countdown(sysop)

        typed = [b"".join(SYSOP_KEY_FORMS[i::5]).replace(b";", b"") for i in range(5)]
        door.write_entry(typed, answer=b"".join(SYSOP_KEY_FORMS) + b"Y")
        record = split_records(door.node.wall())[0]
        for number, line in enumerate(typed, start=1):
            start, capacity = FIELDS[f"line{number}"]
            kept = line_input_keeps(line, capacity)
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


OLDER_WALL = encode_record(b"Ilse Varga", [b"an older entry"])


def node_with_wall(test, linked):
    """A node with a wall of one older entry; `linked`: the node's wall is a link to the
    one wall of the nodes, in a directory beside the node."""
    if not linked:
        return Node(test, wall=OLDER_WALL)
    node = Node(test)
    shared = os.path.join(node.workdir, "shared")
    os.mkdir(shared)
    with open(os.path.join(shared, "pinbod.dat"), "wb") as file:
        file.write(OLDER_WALL)
    os.symlink(os.path.join(shared, "pinbod.dat"), node.file("pinbod.dat"))
    return node


def wall_directory(node):
    """The directory of the file the node's wall stands for: the node's own, or the
    linked wall's."""
    return os.path.dirname(os.path.realpath(node.file("pinbod.dat")))


class FilesTest(unittest.TestCase):
    """A whole session changes nothing outside the node directory but terminals, and,
    for a wall that is a link, the wall and its work file in the wall's own directory."""

    def traced(self, program, session, linked=False):
        self.assertIsNotNone(shutil.which("strace"), "strace is missing: scripts/setup --test has it")
        log = os.path.join(tempfile.mkdtemp(prefix="pinbod-trace."), "trace")
        self.addCleanup(shutil.rmtree, os.path.dirname(log), ignore_errors=True)
        sysop = PtyTerminal(self)
        node = node_with_wall(self, linked)
        door = LineDoor(self, node, program, sysop=sysop, wrapper=traced(
            "-f", "-qq", "-y", "-e", "trace=%file,fchmod,fchown,ftruncate", "-o", log, "--"))
        session(door)
        self.assertEqual(door.wait_for_exit(), 0)
        with open(log, encoding="latin-1") as trace:
            changes = changed_paths(trace.read(), node.path)
        top = os.path.realpath(node.path)
        inside = set()
        for call, path in changes:
            if re.fullmatch(r"/dev/(pts/\d+|tty\w*|ptmx|null)", path):
                continue
            real = os.path.realpath(path)
            in_node = real.startswith(top + os.sep)
            beside_wall = os.path.dirname(real) == wall_directory(node) and (
                os.path.basename(real) in ("pinbod.dat", "temp.dat"))
            self.assertTrue(in_node or beside_wall, f"{call} of {path}")
            inside.add((call, os.path.relpath(real, top)))
        return inside

    def test_wall_door(self):
        changes = self.traced("pinbod", whole_session)
        self.assertIn(("renameat2", "pinbod.dat"), changes, "the trace saw the save")

    def test_viewer(self):
        self.assertEqual(self.traced("pinview", viewer_session), set(), "the viewer changes")

    def test_wall_door_on_a_linked_wall(self):
        changes = self.traced("pinbod", whole_session, linked=True)
        self.assertIn(("renameat2", "../shared/pinbod.dat"), changes, "the trace saw the save")
        self.assertEqual({path for _, path in changes},
                         {"../shared/pinbod.dat", "../shared/temp.dat"})


class PlantedWorkFileTest(unittest.TestCase):
    """Whatever sits at "temp.dat" when a save starts is never written through: the save
    makes a file of its own there, and the wall gets the new entry."""

    @staticmethod
    def outside(node):
        return os.path.join(node.workdir, "outside.txt")

    def plant(self, node, how):
        """At the work file beside the wall's file (for a linked wall, in its directory)."""
        outside = self.outside(node)
        with open(outside, "wb") as file:
            file.write(b"the sysop's own file\n")
        os.chmod(outside, 0o600)
        temp = os.path.join(wall_directory(node), "temp.dat")
        if how == "link to a file outside":
            os.symlink(outside, temp)
        elif how == "dangling link":
            os.symlink(os.path.join(node.workdir, "never-made.txt"), temp)
        elif how == "link to the wall":
            os.symlink("pinbod.dat", temp)
        elif how == "hard link to a file outside":
            os.link(outside, temp)

    def test_save_through_a_planted_work_file(self):
        for how in ("link to a file outside", "dangling link", "link to the wall",
                    "hard link to a file outside"):
            for linked in (False, True):
                with self.subTest(how, linked_wall=linked):
                    node = node_with_wall(self, linked)
                    self.plant(node, how)
                    door = LineDoor(self, node)
                    whole_session(door)
                    self.assertEqual(door.wait_for_exit(), 0)
                    self.assertEqual(wall_names(node.wall()), [b"Mara Quill", b"Ilse Varga"])
                    self.assertEqual(os.path.islink(node.file("pinbod.dat")), linked)
                    wall = os.path.join(wall_directory(node), "pinbod.dat")
                    self.assertFalse(os.path.islink(wall))
                    self.assertFalse(os.path.lexists(node.file("temp.dat")))
                    self.assertFalse(os.path.lexists(os.path.join(wall_directory(node),
                                                                  "temp.dat")))
                    with open(self.outside(node), "rb") as file:
                        self.assertEqual(file.read(), b"the sysop's own file\n")
                    self.assertEqual(os.stat(self.outside(node)).st_mode & 0o777, 0o600)
                    self.assertFalse(os.path.lexists(os.path.join(node.workdir,
                                                                  "never-made.txt")))


if __name__ == "__main__":
    main()
