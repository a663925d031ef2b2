#!/usr/bin/env python3
"""Build the two prepared screens of the message wall doors.

    node/pinbod.ans  - the wall's main menu
    node/hqwrbg.ans  - the background for reading and writing entries

The art is drawn on an 80x25 canvas of cells and then written out as ANSI
for a PC text terminal: box and shade characters are single code page 437
bytes (0xB0-0xDF), Chinese text is GB2312 (two bytes, two columns).

Rules the writer keeps (and checks):
  * only ESC[..m (0,1,5,30-37,40-47), ESC[nC, CR LF and ESC[2J are used;
  * every line ends with CR LF, at most 23 LF bytes per file, no SUB byte;
  * nothing is drawn in column 80 (no reliance on auto-wrap);
  * a Chinese character is never put directly beside a box character, so a
    terminal that pairs high bytes on screen cannot mix them up;
  * the last line resets the attributes with ESC[0m.

Usage:
    python3 tools/make_screens.py          write both screens
    python3 tools/make_screens.py --show   also render the written files
    python3 tools/make_screens.py --show FILE...   only render FILE(s)
"""

import os
import sys

ROWS, COLS = 25, 80
MAX_COL = 79          # last column we may draw in
MAX_LF = 23           # a page prompt would follow more line feeds

BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8)


# --------------------------------------------------------------------------
# attributes and cells
# --------------------------------------------------------------------------

class Attr:
    """fg/bg colour 0-7, bright foreground, blink."""

    __slots__ = ("fg", "bg", "bright", "blink")

    def __init__(self, fg=WHITE, bg=BLACK, bright=False, blink=False):
        self.fg, self.bg, self.bright, self.blink = fg, bg, bright, blink

    def key(self):
        return (self.fg, self.bg, self.bright, self.blink)

    def __eq__(self, other):
        return isinstance(other, Attr) and self.key() == other.key()


def A(fg, bg=BLACK, bright=False, blink=False):
    return Attr(fg, bg, bright, blink)


def hi(fg, bg=BLACK):
    """Bright foreground colour."""
    return Attr(fg, bg, True)


DEFAULT = Attr()


def encode_char(ch):
    """Return (bytes, width) for one character of art or text."""
    if ch == " " or 0x21 <= ord(ch) <= 0x7E:
        return ch.encode("ascii"), 1
    try:
        b = ch.encode("cp437")
        if len(b) == 1 and 0xB0 <= b[0] <= 0xDF:
            return b, 1                   # box / shade / block character
    except UnicodeEncodeError:
        pass
    b = ch.encode("gb2312")               # everything else must be Chinese
    assert len(b) == 2, ch
    return b, 2


class Canvas:
    """An 80x25 grid; a cell is None (untouched) or (bytes, Attr, kind).

    kind is 'a' (ASCII), 'b' (CP437 box byte), 'w' (lead of a wide GB2312
    character, holding both bytes) or 'x' (second column of a wide one).
    """

    def __init__(self):
        self.cells = [[None] * (COLS + 1) for _ in range(ROWS + 1)]

    def put(self, row, col, text, attr):
        for ch in text:
            data, width = encode_char(ch)
            if width == 1:
                kind = "a" if data[0] < 0x80 else "b"
                self._set(row, col, (data, attr, kind))
            else:
                self._set(row, col, (data, attr, "w"))
                self._set(row, col + 1, (b"", attr, "x"))
            col += width
        return col

    def _set(self, row, col, cell):
        assert 1 <= row <= ROWS and 1 <= col <= MAX_COL, (row, col)
        self.cells[row][col] = cell

    def center(self, row, text, attr, left=1, right=MAX_COL):
        width = text_width(text)
        col = left + (right - left + 1 - width) // 2
        return self.put(row, col, text, attr)

    def fill(self, row1, col1, row2, col2, ch, attr):
        for r in range(row1, row2 + 1):
            self.put(r, col1, ch * (col2 - col1 + 1), attr)

    def box(self, row1, col1, row2, col2, attr, style="double", fill=None):
        """Frame with corners at (row1,col1) and (row2,col2)."""
        h, v, tl, tr, bl, br = {
            "double": "═║╔╗╚╝",
            "single": "─│┌┐└┘",
        }[style]
        inner = col2 - col1 - 1
        self.put(row1, col1, tl + h * inner + tr, attr)
        self.put(row2, col1, bl + h * inner + br, attr)
        for r in range(row1 + 1, row2):
            self.put(r, col1, v, attr)
            self.put(r, col2, v, attr)
        if fill is not None:
            self.fill(row1 + 1, col1 + 1, row2 - 1, col2 - 1, " ", fill)

    def shadow(self, row1, col1, row2, col2):
        """Dark shadow to the right of (two columns, so that the border and the
        shadow can never pair up as a Chinese character) and below a box."""
        dark = hi(BLACK)
        for r in range(row1 + 1, row2 + 1):
            self.put(r, col2 + 1, "██", dark)
        self.put(row2 + 1, col1 + 2, "▀" * (col2 - col1 + 1), dark)


def text_width(text):
    return sum(encode_char(ch)[1] for ch in text)


# --------------------------------------------------------------------------
# writing ANSI
# --------------------------------------------------------------------------

ESC = b"\x1b["


def sgr(old, new):
    """Shortest simple SGR that takes the terminal from old to new."""
    if old == new:
        return b""
    parts = []
    if (old.bright and not new.bright) or (old.blink and not new.blink):
        parts.append("0")
        old = DEFAULT
    if new.bright and not old.bright:
        parts.append("1")
    if new.blink and not old.blink:
        parts.append("5")
    if new.fg != old.fg:
        parts.append(str(30 + new.fg))
    if new.bg != old.bg:
        parts.append(str(40 + new.bg))
    return ESC + ";".join(parts).encode() + b"m"


def last_row(canvas):
    rows = [r for r in range(1, ROWS + 1) if any(canvas.cells[r][1:])]
    return rows[-1] if rows else 1


def to_ansi(canvas):
    out = bytearray(ESC + b"0m" + ESC + b"2J")
    cur = DEFAULT
    for r in range(1, last_row(canvas) + 1):
        row = canvas.cells[r]
        drawn = [c for c in range(1, COLS + 1) if row[c] is not None]
        skip = 0
        for c in range(1, (drawn[-1] if drawn else 0) + 1):
            cell = row[c]
            if cell is None:
                skip += 1              # leave the cleared (black) cell alone
                continue
            if skip:
                out += ESC + str(skip).encode() + b"C"
                skip = 0
            data, attr, kind = cell
            if kind == "x":
                continue
            # a plain blank keeps its look under a new foreground colour
            if data == b" " and attr.bg == cur.bg and not cur.blink:
                attr = cur
            out += sgr(cur, attr)
            cur = attr
            out += data
        if r == last_row(canvas):
            out += ESC + b"0m"         # leave the terminal in plain colours
        out += b"\r\n"
    return bytes(out)


def check_canvas(canvas, name):
    """A wide character must have ASCII or nothing on both sides."""
    for r in range(1, ROWS + 1):
        row = canvas.cells[r]
        for c in range(1, COLS + 1):
            cell = row[c]
            if cell is None or cell[2] != "w":
                continue
            for n in (c - 1, c + 2):
                if 1 <= n <= COLS and row[n] is not None:
                    assert row[n][2] in "awx", \
                        "%s: box byte beside Chinese at row %d col %d" % (
                            name, r, n)


def check_runs(canvas, name):
    """Each run of Chinese must hold a byte outside 0xB0-0xDF, so that it
    cannot be taken for a row of box characters."""
    for r in range(1, ROWS + 1):
        run = b""
        for c in range(1, COLS + 2):
            cell = canvas.cells[r][c] if c <= COLS else None
            if cell is not None and cell[2] in "wx":
                run += cell[0]
                continue
            if run:
                assert any(not 0xB0 <= x <= 0xDF for x in run), \
                    "%s: row %d: %s looks like box bytes" % (
                        name, r, run.decode("gb2312"))
            run = b""


def is_line_drawing_run(run):
    """The sysop's view draws a run of bytes B0h-DFh as code page 437 lines when
    it cannot be Chinese (odd length) or holds three equal bytes in a row."""
    if not all(0xB0 <= x <= 0xDF for x in run):
        return False
    return len(run) % 2 == 1 or any(
        a == b == c for a, b, c in zip(run, run[1:], run[2:]))


def check_box_runs(canvas, name):
    """Every run of box bytes must be drawn as lines by the sysop's view."""
    for r in range(1, ROWS + 1):
        run = b""
        for c in range(1, COLS + 2):
            cell = canvas.cells[r][c] if c <= COLS else None
            if cell is not None and cell[2] not in "wxa" and cell[0][0] >= 0xA1:
                run += cell[0]
                continue
            if run:
                assert is_line_drawing_run(run), \
                    "%s: row %d: box bytes %s would pair up as Chinese" % (
                        name, r, run.hex())
            run = b""


def check_bytes(data, name):
    assert b"\x1a" not in data, name + ": SUB byte"
    assert data.count(b"\n") <= MAX_LF, name + ": too many LF"
    assert data.count(b"\n") == data.count(b"\r\n"), name + ": bare LF"
    assert data.endswith(ESC + b"0m\r\n"), name + ": must end with ESC[0m"


def write(canvas, path):
    name = os.path.basename(path)
    check_canvas(canvas, name)
    check_runs(canvas, name)
    check_box_runs(canvas, name)
    data = to_ansi(canvas)
    check_bytes(data, name)
    with open(path, "wb") as f:
        f.write(data)
    return data


# --------------------------------------------------------------------------
# the art
# --------------------------------------------------------------------------

TITLE = "青石市 ＲＯＶＥＮＡ ＢＢＳ 电子留言板"


def wings(cv, row, left_end, right_start, attr, pattern="░▒▓█"):
    """Shade gradients running into a panel from both sides."""
    cv.put(row, left_end - len(pattern) + 1, pattern, attr)
    cv.put(row, right_start, pattern[::-1], attr)


def title_panel(cv, top, left, right, title, subtitle):
    """Blue double-framed panel, six rows high, with shadow and wings."""
    bottom = top + 5
    cv.box(top, left, bottom, right, hi(CYAN, BLUE), fill=A(WHITE, BLUE))
    cv.center(top + 2, title, hi(YELLOW, BLUE), left, right)
    cv.center(top + 3, subtitle, A(CYAN, BLUE), left, right)
    cv.shadow(top, left, bottom, right)
    # shaded wings, longest beside the two text lines
    for row, pattern, attr in ((top + 1, "░▒▓", A(BLUE)),
                               (top + 2, "░▒▓▓█", hi(BLUE)),
                               (top + 3, "░▒▓▓█", hi(BLUE)),
                               (top + 4, "░▒▓", A(BLUE))):
        wings(cv, row, left - 2, right + 4, attr, pattern)


def key_cap(cv, row, col, key, colour):
    """A rounded key: half blocks around a bright letter."""
    cv.put(row, col, "▐", A(colour))
    cv.put(row, col + 1, key, hi(WHITE, colour))
    cv.put(row, col + 2, "▌", A(colour))


def make_menu():
    cv = Canvas()
    left, right = 10, 70

    title_panel(cv, 1, left, right, TITLE,
                "Qingshi City  -  ROVENA BBS  -  Message Wall")

    # the menu box, rows 9-21
    top, bottom = 9, 21
    frame = A(CYAN)
    cv.box(top, left, bottom, right, frame, style="single")
    cv.shadow(top, left, bottom, right)
    cv.center(top, "┤ 主选单  MAIN MENU ├", frame, left, right)
    cv.center(top, " 主选单  MAIN MENU ", hi(WHITE), left, right)

    items = [
        ("R", "阅读留言", "read the wall", GREEN),
        ("W", "写留言/修改留言", "write or rewrite your entry", CYAN),
        ("H", "关于本软件", "about this software", MAGENTA),
        ("Q", "退出", "quit back to the BBS", RED),
    ]
    row = top + 2
    for key, chinese, english, colour in items:
        key_cap(cv, row, left + 5, key, colour)
        end = cv.put(row, left + 10, chinese, hi(YELLOW))
        cv.put(row, end + 1, "." * (left + 28 - end - 1), hi(BLACK))
        cv.put(row, left + 30, english, A(WHITE))
        row += 2

    # a rule above the prompt line; on row 19 columns 34-57 stay untouched
    # for the prompt the door prints at column 35
    cv.put(18, left, "├" + "─" * (right - left - 1) + "┤", frame)
    cv.put(19, 31, "░▒▓", A(CYAN))
    cv.put(19, 58, "▓▒░", A(CYAN))
    assert all(cv.cells[19][c] is None for c in range(34, 58))
    return cv


def make_background():
    cv = Canvas()

    # banner, rows 1-6
    left, right = 20, 60
    frame = hi(CYAN, BLUE)
    cv.box(1, left, 5, right, frame, fill=A(WHITE, BLUE))
    cv.center(3, "★  电子留言板  ★", hi(YELLOW, BLUE), left, right)
    cv.center(4, "ROVENA BBS  MESSAGE WALL", A(CYAN, BLUE), left, right)
    cv.shadow(1, left, 5, right)
    for r, pat, attr in ((2, "░▒▓", A(BLUE)),
                         (3, "░░░▒▒▒▓▓▓███", hi(BLUE)),
                         (4, "░▒▓", A(BLUE))):
        wings(cv, r, left - 2, right + 4, attr, pat)

    # a ribbon of hints, rows 8-12
    cv.put(8, 3, "▄" * 76, A(BLUE))
    cv.center(9, "每人最多留言五行，只保存最新的二十条留言", hi(WHITE))
    cv.put(9, 9, "●", hi(CYAN))
    cv.put(9, 70, "●", hi(CYAN))
    cv.center(10, "five lines for each caller  -  the twenty newest entries"
              " are kept", A(CYAN))
    cv.center(11, "欢迎留下您的心声，请文明发言", A(YELLOW))
    cv.put(12, 3, "▀" * 76, A(BLUE))

    # the entry frame: border rows 13 and 21, columns 3 and 78,
    # blue inside on rows 14-20, columns 4-77
    cv.box(13, 3, 21, 78, hi(CYAN, BLUE), fill=A(WHITE, BLUE))
    cv.put(13, 7, "╡", hi(CYAN, BLUE))
    cv.put(13, 8, " 留言 ", hi(WHITE, BLUE))
    cv.put(13, 14, "╞", hi(CYAN, BLUE))
    cv.put(22, 4, "▀" * 76, hi(BLACK))
    assert all(cv.cells[r][c][0] == b" " and cv.cells[r][c][1].bg == BLUE
               for r in range(14, 21) for c in range(4, 78))
    return cv


# --------------------------------------------------------------------------
# a small renderer to look at the written files
# --------------------------------------------------------------------------

def render(data):
    """Play ANSI bytes on an 80x25 screen; return (rows, bg, problems).

    rows[r] is the text of screen row r (1-based), bg[r] a string of
    background colour digits, problems a list of strings.
    """
    scr = [[(0x20, 0)] * (COLS + 1) for _ in range(ROWS + 1)]
    row, col, fg, bg = 1, 1, 7, 0
    problems = []
    i = 0
    while i < len(data):
        b = data[i]
        if b == 0x1B:
            if data[i + 1:i + 2] != b"[":
                problems.append("bare ESC at %d" % i)
                i += 1
                continue
            j = i + 2
            while j < len(data) and not (0x40 <= data[j] <= 0x7E):
                j += 1
            params, final = data[i + 2:j].decode(), chr(data[j])
            nums = [int(p) if p else 0 for p in params.split(";")]
            n = max(nums[0], 1)
            if final == "m":
                for p in nums:
                    if p == 0:
                        fg, bg = 7, 0
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif p not in (1, 5):
                        problems.append("SGR %d" % p)
            elif final in "Hf":
                row = nums[0] or 1
                col = (nums[1] if len(nums) > 1 else 0) or 1
            elif final == "J" and nums[0] == 2:
                scr = [[(0x20, 0)] * (COLS + 1) for _ in range(ROWS + 1)]
            elif final == "K":
                for c in range(col, COLS + 1):
                    scr[row][c] = (0x20, bg)
            elif final == "A":
                row = max(1, row - n)
            elif final == "B":
                row = min(ROWS, row + n)
            elif final == "C":
                col = min(COLS, col + n)
            elif final == "D":
                col = max(1, col - n)
            else:
                problems.append("ESC[%s%s" % (params, final))
            i = j + 1
            continue
        if b == 0x0D:
            col = 1
        elif b == 0x0A:
            row += 1
            if row > ROWS:
                problems.append("screen scrolled")
                row = ROWS
        elif b < 0x20:
            problems.append("control byte %02x" % b)
        else:
            if col > MAX_COL:
                problems.append("drawn in column 80 on row %d" % row)
            else:
                scr[row][col] = (b, bg)
            col += 1
        i += 1

    rows, bgs = {}, {}
    for r in range(1, ROWS + 1):
        line = scr[r][1:]
        text, c = [], 0
        while c < COLS:
            b = line[c][0]
            if b < 0x80:
                text.append(chr(b))
                c += 1
                continue
            e = c                                  # run of high bytes
            while e < COLS and line[e][0] >= 0x80:
                e += 1
            run = bytes(x[0] for x in line[c:e])
            chinese = None
            if len(run) % 2 == 0 and any(not 0xB0 <= x <= 0xDF for x in run):
                try:
                    chinese = run.decode("gb2312")
                except UnicodeDecodeError:
                    pass
            if chinese is not None:
                # keep the two-column width visible: one glyph + a filler
                text.append("".join(ch + "\u200b" for ch in chinese))
            else:
                text.append(run.decode("cp437"))
            c = e
        rows[r] = "".join(text).replace("\u200b", "")
        bgs[r] = "".join(str(x[1]) for x in line)
    return rows, bgs, problems


def show(path):
    with open(path, "rb") as f:
        data = f.read()
    rows, bgs, problems = render(data)
    print("== %s  (%d bytes, %d LF)" % (path, len(data), data.count(b"\n")))
    print("    " + "".join(str(c // 10 % 10) if c % 10 == 0 else " "
                           for c in range(1, COLS + 1)))
    print("    " + "".join(str(c % 10) for c in range(1, COLS + 1)))
    for r in range(1, ROWS):
        print("%2d |%s" % (r, rows[r]))
    print("background colour per cell (0 black, 4 blue):")
    for r in range(1, ROWS):
        print("%2d |%s" % (r, bgs[r]))
    for p in problems:
        print("PROBLEM:", p)
    return rows, bgs, problems


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    node = os.path.join(os.path.dirname(here), "node")
    files = [a for a in argv[1:] if not a.startswith("--")]
    if not files:
        os.makedirs(node, exist_ok=True)
        for name, make in (("pinbod.ans", make_menu),
                           ("hqwrbg.ans", make_background)):
            path = os.path.join(node, name)
            data = write(make(), path)
            print("wrote %s (%d bytes)" % (path, len(data)))
            files.append(path)
    if "--show" in argv:
        for path in files:
            show(path)


if __name__ == "__main__":
    main(sys.argv)
