#!/usr/bin/env python3
"""Build the two prepared screens of the message wall doors.

    node/pinbod.ans  - the wall's main menu
    node/hqwrbg.ans  - the background for reading and writing entries

The art is drawn on an 80x25 canvas of cells and then written out as ANSI.
Every character that is not ASCII is one GB2312 has itself: its box-drawing
row (┏━┓┃┗┛ ┌─┐│└┘ ├┤┣┫), its symbols (■□◆◇●○★☆) and its full-width
forms (￣, the full-width space), two bytes and two columns each. So a GB2312
terminal, a UTF-8 caller (every GB2312 character has its Unicode form) and
the sysop's view all draw the same frames. Code page 437 lines and blocks
(B0h-DFh) are not used: those bytes are GB2312's Chinese characters, and a
GB2312 terminal would pair them into stray Chinese.

Rules the writer keeps (and checks):
  * only ESC[..m (0,1,5,30-37,40-47), ESC[nC, CR LF, ESC[2J and ESC[H are
    used; the screen starts ESC[0m ESC[2J ESC[H, since xterm-like terminals
    leave the cursor where it was on clearing;
  * every line ends with CR LF, at most 23 LF bytes per file, no SUB byte;
  * nothing is drawn in column 80 (no reliance on auto-wrap);
  * a two-column character is never cut in half by another one;
  * every run of non-ASCII bytes on a row holds a byte outside B0h-DFh, so
    that no reader can take it for code page 437 line drawing;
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

# The columns and rows where the door writes over the screens.
MENU_PROMPT = (35, 19)                 # "请选择..." (9 bytes)
ENTRY_BOX = (4, 14, 77, 20)            # left, top, right, bottom of the entry box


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
    """Return (bytes, width) for one character of art or text: ASCII is one
    byte and one column, anything else a GB2312 pair over two columns."""
    if ch == " " or 0x21 <= ord(ch) <= 0x7E:
        return ch.encode("ascii"), 1
    data = ch.encode("gb2312")
    assert len(data) == 2, ch
    return data, 2


def is_box_drawing(ch):
    return 0x2500 <= ord(ch) <= 0x257F


class Canvas:
    """An 80x25 grid; a cell is None (untouched) or (char, Attr, kind).

    kind is 'a' (ASCII), 'w' (first column of a two-column character) or 'x'
    (its second column, char '').
    """

    def __init__(self):
        self.cells = [[None] * (COLS + 1) for _ in range(ROWS + 1)]

    def put(self, row, col, text, attr):
        for ch in text:
            width = encode_char(ch)[1]
            if width == 1:
                self._set(row, col, (ch, attr, "a"))
            else:
                self._set(row, col, (ch, attr, "w"))
                self._set(row, col + 1, ("", attr, "x"))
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

    def box(self, top, left, bottom, right, attr, style="heavy", fill=None):
        """Frame from column `left` to column `right`, both borders two
        columns wide; the inside is filled with ASCII blanks in `fill`."""
        h, v, tl, tr, bl, br = {
            "heavy": "━┃┏┓┗┛",
            "light": "─│┌┐└┘",
        }[style]
        inner = right - left - 3
        assert inner % 2 == 0, (left, right)
        self.put(top, left, tl + h * (inner // 2) + tr, attr)
        self.put(bottom, left, bl + h * (inner // 2) + br, attr)
        for r in range(top + 1, bottom):
            self.put(r, left, v, attr)
            self.put(r, right - 1, v, attr)
        if fill is not None:
            self.fill(top + 1, left + 2, bottom - 1, right - 2, " ", fill)

    def shadow(self, top, left, bottom, right):
        """Dark shadow to the right of and below a box."""
        dark = hi(BLACK)
        for r in range(top + 1, bottom + 1):
            self.put(r, right + 1, "■", dark)
        self.put(bottom + 1, left + 2, "￣" * ((right - left + 1) // 2), dark)


def text_width(text):
    return sum(encode_char(ch)[1] for ch in text)


# --------------------------------------------------------------------------
# writing ANSI
# --------------------------------------------------------------------------

ESC = b"\x1b["
START = ESC + b"0m" + ESC + b"2J" + ESC + b"H"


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
    out = bytearray(START)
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
            ch, attr, kind = cell
            if kind == "x":
                continue
            # a plain blank keeps its look under a new foreground colour
            if ch == " " and attr.bg == cur.bg and not cur.blink:
                attr = cur
            out += sgr(cur, attr)
            cur = attr
            out += encode_char(ch)[0]
        if r == last_row(canvas):
            out += ESC + b"0m"         # leave the terminal in plain colours
        out += b"\r\n"
    return bytes(out)


def check_pairs(canvas, name):
    """Each two-column character still has both of its columns."""
    for r in range(1, ROWS + 1):
        row = canvas.cells[r]
        for c in range(1, COLS + 1):
            kind = row[c] and row[c][2]
            follows = row[c + 1] and row[c + 1][2] if c < COLS else None
            if kind == "w":
                assert follows == "x", "%s: half a character at row %d col %d" % (
                    name, r, c + 1)
            if follows == "x":
                assert kind == "w", "%s: half a character at row %d col %d" % (
                    name, r, c)


def check_runs(canvas, name):
    """Each run of GB2312 pairs on a row must hold a byte outside B0h-DFh, so
    that it cannot be taken for a row of code page 437 box characters."""
    for r in range(1, ROWS + 1):
        run = b""
        for c in range(1, COLS + 2):
            cell = canvas.cells[r][c] if c <= COLS else None
            if cell is not None and cell[2] in "wx":
                run += encode_char(cell[0])[0] if cell[2] == "w" else b""
                continue
            if run:
                assert any(not 0xB0 <= x <= 0xDF for x in run), \
                    "%s: row %d: %s looks like box bytes" % (
                        name, r, run.decode("gb2312"))
            run = b""


def check_bytes(data, name):
    assert data.startswith(START), name + ": must clear and home first"
    assert b"\x1a" not in data, name + ": SUB byte"
    assert data.count(b"\n") <= MAX_LF, name + ": too many LF"
    assert data.count(b"\n") == data.count(b"\r\n"), name + ": bare LF"
    assert data.endswith(ESC + b"0m\r\n"), name + ": must end with ESC[0m"


def write(canvas, path):
    name = os.path.basename(path)
    check_pairs(canvas, name)
    check_runs(canvas, name)
    data = to_ansi(canvas)
    check_bytes(data, name)
    with open(path, "wb") as f:
        f.write(data)
    return data


# --------------------------------------------------------------------------
# the art
# --------------------------------------------------------------------------

TITLE = "青石市 ＲＯＶＥＮＡ ＢＢＳ 电子留言板"


def wings(cv, row, left_end, right_start, attr, pattern):
    """Symbol gradients running into a panel from both sides."""
    cv.put(row, left_end - text_width(pattern) + 1, pattern, attr)
    cv.put(row, right_start, pattern[::-1], attr)


def title_panel(cv, top, left, right, title, subtitle):
    """Blue heavy-framed panel, six rows high, with shadow and wings."""
    bottom = top + 5
    cv.box(top, left, bottom, right, hi(CYAN, BLUE), fill=A(WHITE, BLUE))
    cv.center(top + 2, title, hi(YELLOW, BLUE), left, right)
    cv.center(top + 3, subtitle, A(CYAN, BLUE), left, right)
    cv.shadow(top, left, bottom, right)
    # wings, longest beside the two text lines
    for row, pattern, attr in ((top + 1, "◆", A(BLUE)),
                               (top + 2, "◇◆", hi(BLUE)),
                               (top + 3, "◇◆", hi(BLUE)),
                               (top + 4, "◆", A(BLUE))):
        wings(cv, row, left - 2, right + 4, attr, pattern)


def key_cap(cv, row, col, key, colour):
    """A key in brackets: 【R】."""
    cv.put(row, col, "【", A(colour))
    cv.put(row, col + 2, key, hi(WHITE, colour))
    cv.put(row, col + 3, "】", A(colour))


def make_menu():
    cv = Canvas()
    left, right = 10, 71

    title_panel(cv, 1, left, right, TITLE,
                "Qingshi City  -  ROVENA BBS  -  Message Wall")

    # the menu box, rows 9-21
    top, bottom = 9, 21
    frame = A(CYAN)
    cv.box(top, left, bottom, right, frame, style="light")
    cv.shadow(top, left, bottom, right)
    cv.put(top, 30, "┤ 主选单 MAIN MENU ├", frame)
    cv.put(top, 32, " 主选单 MAIN MENU ", hi(WHITE))

    items = [
        ("R", "阅读留言", "read the wall", GREEN),
        ("W", "写留言/修改留言", "write or rewrite your entry", CYAN),
        ("H", "关于本软件", "about this software", MAGENTA),
        ("Q", "退出", "quit back to the BBS", RED),
    ]
    row = top + 2
    for key, chinese, english, colour in items:
        key_cap(cv, row, left + 4, key, colour)
        end = cv.put(row, left + 10, chinese, hi(YELLOW))
        cv.put(row, end + 1, "." * (left + 28 - end - 1), hi(BLACK))
        cv.put(row, left + 30, english, A(WHITE))
        row += 2

    # a rule above the prompt line; on row 19 columns 34-57 stay untouched
    # for the prompt the door prints at column 35
    cv.put(18, left, "├" + "─" * ((right - left - 3) // 2) + "┤", frame)
    cv.put(19, 30, "◇◆", A(CYAN))
    cv.put(19, 58, "◆◇", A(CYAN))
    column, row = MENU_PROMPT
    assert all(cv.cells[row][c] is None for c in range(column - 1, 58))
    return cv


def make_background():
    cv = Canvas()

    # banner, rows 1-6
    left, right = 20, 61
    frame = hi(CYAN, BLUE)
    cv.box(1, left, 5, right, frame, fill=A(WHITE, BLUE))
    cv.center(3, "★  电子留言板  ★", hi(YELLOW, BLUE), left, right)
    cv.center(4, "ROVENA BBS  MESSAGE WALL", A(CYAN, BLUE), left, right)
    cv.shadow(1, left, 5, right)
    for r, pat, attr in ((2, "◆", A(BLUE)),
                         (3, "□□◇◇◆◆", hi(BLUE)),
                         (4, "◆", A(BLUE))):
        wings(cv, r, left - 3, right + 4, attr, pat)

    # a ribbon of hints between two solid blue bars, rows 8-12
    cv.put(8, 3, "　" * 38, A(WHITE, BLUE))
    cv.center(9, "每人最多留言五行，只保存最新的二十条留言", hi(WHITE))
    cv.put(9, 9, "●", hi(CYAN))
    cv.put(9, 70, "●", hi(CYAN))
    cv.center(10, "five lines for each caller  -  the twenty newest entries"
              " are kept", A(CYAN))
    cv.center(11, "欢迎留下您的心声，请文明发言", A(YELLOW))
    cv.put(12, 3, "　" * 38, A(WHITE, BLUE))

    # the entry frame: border rows 13 and 21, columns 2-3 and 78-79,
    # blue inside on rows 14-20, columns 4-77
    box_left, box_top, box_right, box_bottom = ENTRY_BOX
    cv.box(box_top - 1, box_left - 2, box_bottom + 1, box_right + 2,
           hi(CYAN, BLUE), fill=A(WHITE, BLUE))
    cv.put(13, 6, "┫", hi(CYAN, BLUE))
    cv.put(13, 8, " 留言 ", hi(WHITE, BLUE))
    cv.put(13, 14, "┣", hi(CYAN, BLUE))
    cv.put(22, 4, "￣" * 38, hi(BLACK))
    assert all(cv.cells[r][c][0] == " " and cv.cells[r][c][1].bg == BLUE
               for r in range(box_top, box_bottom + 1)
               for c in range(box_left, box_right + 1))
    return cv


SCREENS = (("pinbod.ans", make_menu), ("hqwrbg.ans", make_background))


# --------------------------------------------------------------------------
# a small renderer to look at the written files
# --------------------------------------------------------------------------

def render(data):
    """Play ANSI bytes on an 80x25 screen as a GB2312 terminal does (a pair
    of high bytes is one character over two columns); return (rows, bg,
    problems).

    rows[r] is the text of screen row r (1-based), bg[r] a string of
    background colour digits, problems a list of strings.
    """
    blank = (" ", 0)
    scr = [[blank] * (COLS + 2) for _ in range(ROWS + 1)]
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
                scr = [[blank] * (COLS + 2) for _ in range(ROWS + 1)]
            elif final == "C":
                col = min(COLS, col + n)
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
            width = 1
            try:
                ch = chr(b) if b < 0x80 else data[i:i + 2].decode("gb2312")
                width = 2 if b >= 0x80 else 1
            except UnicodeDecodeError:
                ch = "?"
                problems.append("not GB2312 at %d" % i)
            if col + width - 1 > MAX_COL:
                problems.append("drawn in column 80 on row %d" % row)
            else:
                scr[row][col] = (ch, bg)
                if width == 2:
                    scr[row][col + 1] = ("", bg)
            col += width
            i += width - 1
        i += 1

    rows = {r: "".join(ch for ch, _ in scr[r][1:COLS + 1]) for r in range(1, ROWS + 1)}
    bgs = {r: "".join(str(b) for _, b in scr[r][1:COLS + 1]) for r in range(1, ROWS + 1)}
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
        for name, make in SCREENS:
            path = os.path.join(node, name)
            data = write(make(), path)
            print("wrote %s (%d bytes)" % (path, len(data)))
            files.append(path)
    if "--show" in argv:
        for path in files:
            show(path)


if __name__ == "__main__":
    main(sys.argv)
