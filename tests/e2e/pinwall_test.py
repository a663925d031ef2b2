#!/usr/bin/env python3
"""pinwall, the sysop's wall tool, run as a sysop runs it: on a sample wall, on a wall the
door wrote, and on broken walls; its output, exit statuses and messages."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from unittest import mock

from door_terminal import ARGS, DoorTerminal, main
from gbk_text_test import make_locale
from wall_record import FIELDS, RECORD_SIZE, encode_record


def record(name, lines=(), date="12-31-99", time="23:59", place=""):
    """A record of texts as the sysop writes them (GB2312) or of raw bytes."""
    def raw(text):
        return text if isinstance(text, bytes) else text.encode("gb2312")
    return encode_record(raw(name), [raw(line) for line in lines], raw(date), raw(time),
                         raw(place))


SAMPLE = (record("John Smith", ["你好，世界", "", b"\xff\x80 odd \x1b[2J", "", "five"],
                 place="Northvale Harbor")
          + record("Li Lei", ["第一行", "a\\b", '"quoted"', "", ""], date="01-09-00",
                   time="00:00"))
# The sample as the door could have written it: no control bytes but a typed TAB.
CLEAN = (record("John Smith", ["你好，世界", "", b"\xff\xa0\xa1 odd", "", "five\t"])
         + SAMPLE[RECORD_SIZE:])


class PinwallTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pinwall-e2e.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.wall = os.path.join(self.dir, "pinbod.dat")

    def write_wall(self, data):
        with open(self.wall, "wb") as f:
            f.write(data)

    def read_wall(self):
        with open(self.wall, "rb") as f:
            return f.read()

    def pinwall(self, *arguments, stdin=b"", cwd=None):
        return subprocess.run([os.path.join(ARGS.bin, "pinwall"), *arguments], input=stdin,
                              capture_output=True, cwd=cwd or self.dir, timeout=60)

    def assert_fails(self, result, status, message):
        self.assertEqual(result.returncode, status, result.stderr)
        self.assertEqual(result.stderr.decode(), f"pinwall: {message}\n")

    def test_list_shows_the_entries_newest_first_as_utf8(self):
        self.write_wall(SAMPLE)
        result = self.pinwall("list")  # pinbod.dat of the current directory
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(), (
            "1  12-31-99 23:59  John Smith\n"
            "    你好，世界\n\n"
            "    \\xff\\x80 odd \\x1b[2J\n\n"
            "    five\n"
            "2  01-09-00 00:00  Li Lei\n"
            "    第一行\n"
            "    a\\\\b\n"
            '    "quoted"\n\n\n'))
        listed = json.loads(self.pinwall("list", "--json").stdout)
        self.assertEqual(listed, json.loads(self.pinwall("export").stdout))
        self.assertEqual(listed["entries"][0]["lines"][2], {"hex": "ff80206f6464201b5b324a"})
        self.assertEqual(listed["entries"][1]["lines"][0], "第一行")

    def test_list_follows_a_gb_locale_and_json_stays_utf8(self):
        """Under zh_CN.GBK the wall's own bytes, under zh_CN.GB2312 a character GB2312
        lacks (玥, 镕) as ?; JSON is UTF-8 in every locale."""
        name, line = "王玥 Li", "朱镕基·张三——好"
        self.write_wall(record(name.encode("gbk"), [line.encode("gbk")]))
        cases = [("zh_CN.GBK", "GBK", name, line),
                 ("zh_CN.GB2312", "GB2312", "王? Li", "朱?基·张三——好")]
        for locale, charmap, shown_name, shown_line in cases:
            with self.subTest(locale=locale):
                with mock.patch.dict(os.environ, LOCPATH=make_locale(self, locale, charmap),
                                     LC_ALL=locale):
                    listed = self.pinwall("list")
                    exported = json.loads(self.pinwall("list", "--json").stdout)
                self.assertEqual(listed.returncode, 0, listed.stderr)
                self.assertTrue(listed.stdout.startswith(
                    b"1  12-31-99 23:59  " + shown_name.encode("gbk") + b"\n    "
                    + shown_line.encode("gbk") + b"\n"), listed.stdout)
                self.assertEqual(exported["entries"][0]["name"], name)
                self.assertEqual(exported["entries"][0]["lines"][0], line)

    def test_export_then_import_gives_the_same_file(self):
        self.write_wall(CLEAN)
        out = os.path.join(self.dir, "wall.json")
        self.assertEqual(self.pinwall("-f", self.wall, "export", out).returncode, 0)
        self.write_wall(b"")
        result = self.pinwall("-f", self.wall, "import", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read_wall(), CLEAN)
        with open(out, "rb") as f:
            result = self.pinwall("import", stdin=f.read())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read_wall(), CLEAN)
        self.assertEqual(sorted(os.listdir(self.dir)), ["pinbod.dat", "wall.json"])

    def test_import_refuses_control_bytes(self):
        """The door would send them to every reader: an OSC 52 would write to a reader's
        clipboard. The message says where in which file; the wall stays as it was."""
        self.write_wall(CLEAN)
        document = os.path.join(self.dir, "wall.json")
        with open(document, "w") as f:
            f.write('{"version": 1, "entries": [\n  {"name": "Mara Quill", "date": "", '
                    '"time": "", "place": "",\n   "lines": ["fine",\n             '
                    '"\\u001b]52;c;UFdORUQ=\\u0007", "", "", ""]}]}\n')
        self.assert_fails(self.pinwall("import", document), 2,
                          f"{document}:4:14: entry 1 line 2: control byte 1b at byte 1, "
                          "which a reader's terminal would act on")
        self.write_wall(SAMPLE)  # an old wall's export, with an escape sequence in line 3
        exported = self.pinwall("export").stdout
        self.write_wall(CLEAN)
        result = self.pinwall("import", stdin=exported)
        self.assertEqual(result.returncode, 2)
        self.assertRegex(result.stderr.decode(), r"^pinwall: standard input:\d+:\d+: entry 1 "
                         r"line 3: control byte 80 at byte 2, which a reader's terminal would "
                         r"act on\n$")
        self.assertEqual(self.read_wall(), CLEAN)
        self.assertEqual(sorted(os.listdir(self.dir)), ["pinbod.dat", "wall.json"])

    def test_a_file_size_limit_fails_with_the_file_status(self):
        """Under ulimit -f the write fails instead of killing the tool, which ends with its
        status for a file it could not write and leaves no temp.dat."""
        self.write_wall(b"")
        document = json.dumps({"version": 1, "entries": [
            {"name": f"Caller {n}", "date": "", "time": "", "place": "", "lines": [""] * 5}
            for n in range(3)]}).encode()
        result = subprocess.run(["prlimit", "--fsize=1000", os.path.join(ARGS.bin, "pinwall"),
                                 "import"], input=document, capture_output=True, cwd=self.dir,
                                timeout=60)
        self.assert_fails(result, 3, "temp.dat: write failed or disk full")
        self.assertEqual(self.read_wall(), b"")
        self.assertEqual(os.listdir(self.dir), ["pinbod.dat"])

    def test_delete_removes_one_entry(self):
        self.write_wall(SAMPLE + record("Third"))
        self.assertEqual(self.pinwall("delete", "2").returncode, 0)
        self.assertEqual(self.read_wall(), SAMPLE[:RECORD_SIZE] + record("Third"))
        self.assert_fails(self.pinwall("delete", "3"), 2,
                          "delete: no entry 3: pinbod.dat holds 2 entries")
        self.assert_fails(self.pinwall("delete", "x1"), 2,
                          "delete: 'x1' is not an entry number (1 = newest)")
        self.assertEqual(self.read_wall(), SAMPLE[:RECORD_SIZE] + record("Third"))
        self.assertEqual(self.pinwall("delete", "2").returncode, 0)
        self.assert_fails(self.pinwall("delete", "2"), 2,
                          "delete: no entry 2: pinbod.dat holds 1 entry")

    def test_check(self):
        # The sample without its control bytes: a wall the door could have written.
        clean = CLEAN
        self.write_wall(clean)
        result = self.pinwall("check")
        self.assertEqual((result.returncode, result.stdout),
                         (0, b"pinbod.dat: 2 entries, no faults\n"))
        over = bytearray(clean)
        over[RECORD_SIZE + FIELDS["line1"][0]] = 81
        cases = [
            (clean + b"tail", "length 988 is not a multiple of 492: 4 bytes of a cut-off record"
                              " at the end; pinwall trim drops them, keeping the 2 whole entries"
                              " before them"),
            (bytes(over), "entry 2: line 1 length 81, more than its capacity of 80"),
            # As a terminal's Backspace (DEL) was stored once, and an escape sequence.
            (record("Mara Quill", [b"\xc4\xe3\xba\xc3\x7f"]),
             "entry 1: control bytes in line 1 (你好\\x7f)"),
            (SAMPLE, "entry 1: control bytes in line 3 (\\xff\\x80 odd \\x1b[2J)"),
            # A C1 byte standing alone; half a character, as a lone lead byte was stored.
            (record("Mara Quill", [b"", b"\x80 c1"]), "entry 1: control bytes in line 2 (\\x80 c1)"),
            (record("Mara Quill", [b"", b"", b"x\xc4"]),
             "entry 1: half a character in line 3 (x\\xc4)"),
            (b"".join(record(f"W{n}") for n in range(21)),
             "21 entries, more than the 20 the door keeps"),
            (clean + record("JOHN SMITH"),
             "entry 3: the same caller as entry 1 (JOHN SMITH); the door only ever finds the"
             " first"),
        ]
        for data, fault in cases:
            with self.subTest(fault=fault):
                self.write_wall(data)
                result = self.pinwall("check")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.decode(), f"pinbod.dat: {fault}\n")
        self.write_wall(SAMPLE + b"tail")
        self.assert_fails(self.pinwall("list"), 3,
                          "pinbod.dat: the last record is cut off (see pinwall check)")
        # An import mends it: the old wall is not read.
        self.write_wall(CLEAN)
        exported = self.pinwall("export").stdout
        self.write_wall(CLEAN + b"tail")
        self.assertEqual(self.pinwall("import", stdin=exported).returncode, 0)
        self.assertEqual(self.read_wall(), CLEAN)

    def test_trim_keeps_the_whole_entries_of_a_wall_with_a_cut_off_end(self):
        self.write_wall(SAMPLE + b"tail")
        result = self.pinwall("trim")
        self.assertEqual((result.returncode, result.stdout.decode()), (0, (
            "pinbod.dat: dropped 4 bytes of a cut-off record at the end; 2 entries kept\n")))
        self.assertEqual(self.read_wall(), SAMPLE)
        self.assertEqual(self.pinwall("check").returncode, 1)  # control bytes, as in SAMPLE
        self.assertEqual(self.pinwall("list").returncode, 0)
        result = self.pinwall("trim")
        self.assertEqual((result.returncode, result.stdout.decode()),
                         (0, "pinbod.dat: 2 entries, nothing to trim\n"))
        self.assertEqual(self.read_wall(), SAMPLE)
        self.write_wall(SAMPLE[:100])
        result = self.pinwall("trim")
        self.assertEqual(result.stdout.decode(), (
            "pinbod.dat: dropped 100 bytes of a cut-off record at the end; 0 entries kept\n"))
        self.assertEqual(self.read_wall(), b"")
        self.assertEqual(os.listdir(self.dir), ["pinbod.dat"])

    def test_bad_command_lines_and_input(self):
        self.write_wall(SAMPLE)
        cases = [
            ((), "no command (try pinwall --help)"),
            (("show",), "unknown command 'show' (try pinwall --help)"),
            (("-f",), "-f needs a file name"),
            (("list", "--xml"), "list: unknown option '--xml'"),
            (("check", "now"), "check: unexpected argument 'now'"),
            (("trim", "now"), "trim: unexpected argument 'now'"),
            (("delete",), "delete: which entry? (delete N, 1 = newest)"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                self.assert_fails(self.pinwall(*arguments), 2, message)
        imports = [
            (b'{"version": 1, "entries": [}', "standard input:1:28: expected a value"),
            (b'{"version": 1,\n "entries": [{"name": "' + b"n" * 36 + b'", "date": "",'
             b' "time": "", "place": "", "lines": ["", "", "", "", ""]}]}',
             "standard input:2:23: entry 1 name is 36 bytes, more than 35"),
            (json.dumps({"version": 1, "entries": [
                {"name": f"W{n}", "date": "", "time": "", "place": "", "lines": [""] * 5}
                for n in range(21)]}).encode(), "standard input:1:27: 21 entries, more than 20"),
        ]
        for document, message in imports:
            with self.subTest(document=document[:40]):
                self.assert_fails(self.pinwall("import", stdin=document), 2, message)
        self.assertEqual(self.read_wall(), SAMPLE)
        usage = self.pinwall("--help").stdout
        self.assertIn(b"Usage: pinwall", usage)
        self.assertIn(b"4 another program kept the wall locked", usage)
        self.assertEqual(self.pinwall("--version").returncode, 0)

    def test_files_that_cannot_be_read_or_written(self):
        missing = os.path.join(self.dir, "none", "pinbod.dat")
        self.assert_fails(self.pinwall("-f", missing, "list"), 3, f"{missing}: no such directory")
        self.assert_fails(self.pinwall("check"), 3, "pinbod.dat: no such file")
        self.assert_fails(self.pinwall("delete", "1"), 3, "pinbod.dat: no such file")
        self.assertFalse(os.path.exists(self.wall))
        self.assert_fails(self.pinwall("import", "absent.json"), 3,
                          "absent.json: No such file or directory")
        self.write_wall(SAMPLE)
        with open("/dev/full", "wb") as full:
            result = subprocess.run([os.path.join(ARGS.bin, "pinwall"), "export"], stdout=full,
                                    stderr=subprocess.PIPE, cwd=self.dir, timeout=60)
        self.assertEqual(result.returncode, 3)
        self.assertEqual(result.stderr, b"pinwall: standard output: No space left on device\n")

    def test_the_door_and_the_tool_share_the_wall(self):
        door = DoorTerminal()
        self.addCleanup(door.close)
        with open(os.path.join(door.node, "pinbod.ctl"), "w") as ctl:
            ctl.write("BBSTYPE DOORSYS\r\n")
        shutil.copy(os.path.join(door.node, "samples", "DOOR.SYS"), door.node)
        wall = os.path.join(door.node, "pinbod.dat")
        document = {"version": 1, "entries": [{"name": "Old Caller", "date": "01-01-00",
                                               "time": "10:00", "place": "",
                                               "lines": ["旧的留言", "", "", "", ""]}]}
        result = self.pinwall("-f", wall, "import", stdin=json.dumps(document).encode())
        self.assertEqual(result.returncode, 0, result.stderr)

        door.start("pinbod")
        door.wait_for("请选择...")
        door.keys("w")
        door.wait_for("Mara Quill 说")
        door.keys("-l", "new words")
        door.keys("Enter")
        for _ in range(4):
            door.keys("Enter")
        door.wait_for("存盘否(Y/N)?")
        door.keys("y")
        door.wait_for("请选择...")
        door.keys("q")
        self.assertEqual(door.wait_for_exit()[0], 0)

        listed = self.pinwall("-f", wall, "list").stdout.decode().splitlines()
        self.assertRegex(listed[0], r"^1  \d\d-\d\d-\d\d \d\d:\d\d  Mara Quill$")
        self.assertEqual(listed[1], "    new words")
        self.assertEqual(listed[6:8], ["2  01-01-00 10:00  Old Caller", "    旧的留言"])
        self.assertEqual(self.pinwall("-f", wall, "check").returncode, 0)


if __name__ == "__main__":
    main()
