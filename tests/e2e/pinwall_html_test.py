#!/usr/bin/env python3
"""pinwall html, the wall as a web page: opened in a real headless browser (chromium, on
PATH), whose document is read back as a reader sees it: the entries newest first with
their names, dates, times and five lines, Chinese as Chinese, and a line holding markup
or an escape sequence shown as text, never run or passed on. The page a sysop publishes
with -o is replaced in one step, with the umask's permissions."""

import html.parser
import os
import shutil
import subprocess
import tempfile
import unittest

from door_terminal import ARGS, main
from wall_record import encode_record

SCRIPT_LINE = b'<script>document.title="owned"</script>'
WALL = (encode_record("张三".encode("gb2312"),
                      [SCRIPT_LINE, "你好，世界".encode("gb2312"), b"\x1b[2J\x1b]0;x\x07 & \"q\"",
                       b"", b"a\\b \xff"], b"01-04-27", b"02:10", b"")
        + encode_record(b"Li Lei", [b"", "第二行".encode("gb2312"), b"", b"", b""], b"01-03-27",
                        b"23:00", b""))
# What a reader sees of each entry: name, date and time, the five lines.
SEEN = [
    ("张三", "01-04-27 02:10",
     ['<script>document.title="owned"</script>', "你好，世界", '\\x1b[2J\\x1b]0;x\\x07 & "q"',
      "", "a\\\\b \\xff"]),
    ("Li Lei", "01-03-27 23:00", ["", "第二行", "", "", ""]),
]


class Document(html.parser.HTMLParser):
    """The elements of a browser's document and the text inside each entry's parts."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.title = ""
        self.entries = []
        self.open = []

    def handle_starttag(self, tag, attributes):
        self.tags.append(tag)
        self.open.append((tag, dict(attributes).get("class")))
        if tag == "article":
            self.entries.append({"name": "", "stamp": "", "lines": ""})

    def handle_endtag(self, tag):
        while self.open and self.open.pop()[0] != tag:
            pass

    def handle_data(self, data):
        if not self.open:
            return
        tag, kind = self.open[-1]
        if tag == "title":
            self.title += data
        elif tag == "span" and kind in ("name", "stamp"):
            self.entries[-1][kind] += data
        elif tag == "pre":
            self.entries[-1]["lines"] += data


def browser_document(page):
    """The document chromium makes of the file `page`, as it serializes it."""
    chromium = shutil.which("chromium")
    if chromium is None:
        raise AssertionError("chromium is not on PATH (scripts/setup installs it)")
    profile = tempfile.mkdtemp(prefix="pinwall-chromium.")
    try:
        command = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", f"--user-data-dir={profile}"]
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        result = subprocess.run(command + ["--dump-dom", "file://" + page],
                                capture_output=True, timeout=120,
                                env=dict(os.environ, HOME=profile))
    finally:
        shutil.rmtree(profile, True)
    if result.returncode != 0:
        raise AssertionError(f"chromium failed: {result.stderr.decode(errors='replace')}")
    document = Document()
    document.feed(result.stdout.decode())
    return document


class PinwallHtmlTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pinwall-html.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        with open(os.path.join(self.dir, "pinbod.dat"), "wb") as wall:
            wall.write(WALL)

    def pinwall(self, *arguments, umask=None):
        return subprocess.run([os.path.join(ARGS.bin, "pinwall"), *arguments],
                              capture_output=True, cwd=self.dir, timeout=60,
                              preexec_fn=(lambda: os.umask(umask)) if umask is not None else None)

    def test_a_browser_shows_the_wall_as_text(self):
        page = os.path.join(self.dir, "wall.html")
        result = self.pinwall("html", "-o", page)
        self.assertEqual(result.returncode, 0, result.stderr)
        document = browser_document(page)
        self.assertNotIn("script", document.tags)
        self.assertNotIn("img", document.tags)
        self.assertNotIn("link", document.tags)
        self.assertEqual(document.title, "留言板")
        seen = [(entry["name"], entry["stamp"], entry["lines"].split("\n"))
                for entry in document.entries]
        self.assertEqual(seen, SEEN)

    def test_a_published_page_is_replaced_in_one_step(self):
        page = os.path.join(self.dir, "wall.html")
        with open(page, "w") as old:
            old.write("the page before")
        before = os.stat(page)
        result = self.pinwall("html", "-o", "wall.html", umask=0o027)
        self.assertEqual(result.returncode, 0, result.stderr)
        after = os.stat(page)
        self.assertNotEqual(after.st_ino, before.st_ino, "a new file took the old one's place")
        self.assertEqual(after.st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["pinbod.dat", "wall.html"])
        with open(page, "rb") as published:
            self.assertEqual(published.read(), self.pinwall("html").stdout)

    def test_bad_command_lines_and_places(self):
        cases = [
            (("html", "-o"), 2, "html: -o needs a file name"),
            (("html", "wall.html"), 2, "html: unexpected argument 'wall.html'"),
            (("html", "-o", "a", "b"), 2, "html: unexpected argument 'b'"),
            (("html", "-o", "no/such/wall.html"), 3,
             "no/such/wall.html: No such file or directory"),
            (("-f", "missing.dat", "html"), 3, "missing.dat: no such file"),
        ]
        for arguments, status, message in cases:
            with self.subTest(arguments=arguments):
                result = self.pinwall(*arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stderr.decode(), f"pinwall: {message}\n")
        self.assertEqual(sorted(os.listdir(self.dir)), ["pinbod.dat"])


if __name__ == "__main__":
    main()
