// The local ANSI interpreter against libvterm, a real VT100-family terminal emulator: the
// shipped screens must look on the sysop's console as they look on the caller's terminal,
// cell by cell, in the characters, the colours and blinking.
#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "door/screen/ansi_emulator.h"
#include "tests/support/test_door.h"

namespace {

constexpr int kRows = 24;  // the session window; row 25 is the status line
constexpr int kColumns = 80;
constexpr int kNoPcColour = -1;

// A character byte and a PC text attribute (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  uint8_t character;
  int attribute;  // kNoPcColour when the terminal shows a colour the PC has no number for
};
using Screen = std::vector<Cell>;  // rows 1-24, row by row

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The interpreter on a fresh door in session layout, fed as the door feeds it: texts of
// at most 255 bytes, a sequence split across two of them put together again.
Screen InterpreterScreen(const std::string& bytes) {
  testing_support::TestDoor t;
  t.console().SetWindow(1, 1, kColumns, kRows);
  for (size_t at = 0; at < bytes.size(); at += 255)
    door::EmulateAnsiText(t.door.ansi, t.door.pc.console(),
                          std::string_view(bytes).substr(at, 255));
  Screen screen;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      screen.push_back(Cell{t.machine.video().CharacterAt(row, column),
                            t.machine.video().AttributeAt(row, column)});
  return screen;
}

// ANSI colour index (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white) to PC colour number: red and blue change places.
constexpr std::array<int, 8> kPcColour{0, 4, 2, 6, 1, 5, 3, 7};

// vterm reports bold apart, in attrs.bold, and keeps the colour at its base index 0-7;
// only the bright colours 90-97 come as indices 8-15. Both ways a bright PC foreground is
// the base colour plus 8. vterm's default foreground is the PC's light grey (7).
int PcForeground(const VTermScreenCell& cell) {
  int colour;
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) {
    colour = 7;
  } else if (VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx < 16) {
    colour = kPcColour[cell.fg.indexed.idx & 7] | (cell.fg.indexed.idx & 8);
  } else {
    return kNoPcColour;
  }
  return cell.attrs.bold ? colour | 8 : colour;
}

// vterm's default background is the PC's black (0). The PC has no bright backgrounds:
// its attribute bit 7 is blink.
int PcBackground(const VTermScreenCell& cell) {
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return 0;
  if (VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx < 8)
    return kPcColour[cell.bg.indexed.idx];
  return kNoPcColour;
}

int PcAttribute(const VTermScreenCell& cell) {
  int foreground = PcForeground(cell);
  int background = PcBackground(cell);
  if (foreground == kNoPcColour || background == kNoPcColour) return kNoPcColour;
  return foreground | background << 4 | (cell.attrs.blink ? 0x80 : 0);
}

// libvterm 0.1.4 with UTF-8 off reads bytes A0h-FFh through a 94-character ASCII set with
// their high bit taken off (C9h arrives as 'I', FFh is lost). So it runs in UTF-8 and gets
// each byte of 80h and above as the Unicode character of the same number: one column, and
// the cell's chars[0] is the byte value. The escape sequences are ASCII either way.
std::string EachByteAsOneCharacter(const std::string& bytes) {
  std::string utf8;
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

Screen TerminalScreen(const std::string& bytes) {
  std::unique_ptr<VTerm, decltype(&vterm_free)> vt(vterm_new(kRows + 1, kColumns), vterm_free);
  vterm_set_utf8(vt.get(), 1);
  VTermScreen* vtScreen = vterm_obtain_screen(vt.get());
  vterm_screen_reset(vtScreen, 1);
  std::string input = EachByteAsOneCharacter(bytes);
  vterm_input_write(vt.get(), input.data(), input.size());
  Screen screen;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(vtScreen, VTermPos{row, column}, &cell);
      // A cell nothing was written to holds no character: a blank, as on the PC.
      uint8_t character = cell.chars[0] == 0 ? ' ' : static_cast<uint8_t>(cell.chars[0]);
      screen.push_back(Cell{character, PcAttribute(cell)});
    }
  }
  return screen;
}

std::string Describe(const Cell& cell) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X attribute %02X", cell.character, cell.attribute);
  return cell.attribute == kNoPcColour ? std::string(text, 2) + " a colour without PC number"
                                       : text;
}

// The cells where the two screens differ, one line each: "row R column C: ...".
std::vector<std::string> Differences(const Screen& interpreter, const Screen& terminal) {
  std::vector<std::string> differences;
  for (size_t i = 0; i < interpreter.size(); ++i) {
    const Cell& a = interpreter[i];
    const Cell& b = terminal[i];
    if (a.character == b.character && a.attribute == b.attribute) continue;
    differences.push_back("row " + std::to_string(i / kColumns + 1) + " column " +
                          std::to_string(i % kColumns + 1) + ": interpreter " + Describe(a) +
                          ", terminal " + Describe(b));
  }
  return differences;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class ShippedScreenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedScreenTest, LooksTheSameAsOnAVt100) {
  std::string bytes = ReadFile(std::string(PINBOD_NODE_DIR) + "/" + GetParam());
  ASSERT_FALSE(bytes.empty());
  // A byte 80h-9Fh is a glyph on the PC but a C1 control to an 8-bit terminal.
  for (char c : bytes)
    ASSERT_FALSE(static_cast<uint8_t>(c) >= 0x80 && static_cast<uint8_t>(c) < 0xA0);
  std::vector<std::string> differences =
      Differences(InterpreterScreen(bytes), TerminalScreen(bytes));
  EXPECT_TRUE(differences.empty()) << Joined(differences);
}

INSTANTIATE_TEST_SUITE_P(Node, ShippedScreenTest, ::testing::Values("pinbod.ans", "hqwrbg.ans"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// Short streams: the VT100 behaviour the interpreter shares, and where it departs on
// purpose, each departure named by its rule and pinned by the first cell it changes.
struct StreamCase {
  const char* rule;  // the test's name
  std::string bytes;
  std::string firstDifference = {};  // empty: the same as on a VT100
};

std::ostream& operator<<(std::ostream& out, const StreamCase& c) {
  return out << c.rule;
}

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, AgreesWithAVt100OrDepartsByItsRule) {
  const StreamCase& c = GetParam();
  std::vector<std::string> differences =
      Differences(InterpreterScreen(c.bytes), TerminalScreen(c.bytes));
  if (c.firstDifference.empty()) {
    EXPECT_TRUE(differences.empty()) << Joined(differences);
  } else {
    ASSERT_FALSE(differences.empty());
    EXPECT_EQ(differences.front(), c.firstDifference);
  }
}

const std::string E = "\x1b[";  // CSI: ESC [

INSTANTIATE_TEST_SUITE_P(
    Rules, StreamTest,
    ::testing::Values(
        StreamCase{"ColoursAfterAReset", E + "0m" + E + "1;36;44mA" + E + "0;34mB" + E + "1mC"},
        StreamCase{"BlinkLastsAcrossSequences", E + "0;5;33mA" + E + "31mB"},
        StreamCase{"ResetKeepsABackgroundGivenWithIt", E + "0;44mA"},
        StreamCase{"CursorMovesInsideTheScreen", E + "10;20HA" + E + "2AB" + E + "3DC" + E + "5BD" +
                                                     E + "4CE" + E + "HF" + E + ";5HG"},
        // ESC[s and ESC[u are left out: libvterm 0.1.4 ignores them.
        StreamCase{"EraseToTheEndOfTheLine", E + "0;33;44mABCDEF" + E + "1;3H" + E + "K"},
        // A VT100 clamps a move at the edge; the interpreter drops it whole.
        StreamCase{"NoClampingOfCursorMoves", E + "1;75H" + E + "10CA",
                   "row 1 column 75: interpreter 41 attribute 07, terminal 20 attribute 07"},
        // J is read like m: 2 clears the window, which puts the cursor at its top left; a
        // VT100 erases without moving the cursor.
        StreamCase{"TwoJClearsAndHomes", E + "5;5HA" + E + "2JB",
                   "row 1 column 1: interpreter 42 attribute 07, terminal 20 attribute 07"},
        // J without a number is graphic rendition without a number (below), not "erase
        // below".
        StreamCase{"JReadLikeM", E + "0;32mA" + E + "JB",
                   "row 1 column 2: interpreter 42 attribute 0A, terminal 42 attribute 02"},
        // Bold without a colour brightens the current foreground; with no number at all the
        // sequence resets nothing and brightens it too.
        StreamCase{"NoNumberBrightensInsteadOfResetting", E + "0;32mA" + E + "mB",
                   "row 1 column 2: interpreter 42 attribute 0A, terminal 42 attribute 07"},
        // Before any colour was chosen the current foreground is index 0: dark grey.
        StreamCase{"BoldBeforeAnyColourIsDarkGrey", E + "1mA",
                   "row 1 column 1: interpreter 41 attribute 08, terminal 41 attribute 0F"},
        StreamCase{"BoldAfterAColourInTheSameSequenceDoesNotBrightenIt", E + "0m" + E + "32;1mA",
                   "row 1 column 1: interpreter 41 attribute 02, terminal 41 attribute 0A"},
        // Tab stops are the columns 8, 16, ... counted from 1, and a tab writes blanks; a
        // VT100's stops are 9, 17, ...
        StreamCase{"TabStopsAtMultiplesOf8", "A\tB",
                   "row 1 column 8: interpreter 42 attribute 07, terminal 20 attribute 07"},
        // The console wraps as soon as column 80 is written; a VT100 waits for the next
        // character, so a full line and its line end leave no empty row there. A screen
        // line must therefore not fill column 80.
        StreamCase{"AFullLineWrapsAtOnce", std::string(80, 'A') + "\r\nB",
                   "row 2 column 1: interpreter 20 attribute 07, terminal 42 attribute 07"}),
    [](const auto& info) { return std::string(info.param.rule); });

}  // namespace
