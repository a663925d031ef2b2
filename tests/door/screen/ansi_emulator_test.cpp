// The local ANSI interpreter: the edge cases and the colour rules as
// tables of input bytes against the cursor, the cells and the text attribute they leave.
// Attributes read as 0xBF: B background 0-7 (+8 when blinking), F foreground 0-15.
#include "door/screen/ansi_emulator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_door.h"

namespace {

using testing_support::TestDoor;

const std::string E = "\x1b";  // ESC

// Cells on the local screen: `text` from (column, row), each with `attribute` if given.
struct Cells {
  int column;
  int row;
  std::string text;
  std::optional<uint8_t> attribute = std::nullopt;
};

struct Case {
  const char* rule;  // the test's name: the rule this row pins
  std::string input;
  int column;  // the cursor afterwards
  int row;
  std::optional<uint8_t> attribute;  // the console's text attribute afterwards
  std::vector<Cells> cells = {};
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.rule;
}

// A cell nothing has written to or cleared: the screen starts filled with it.
constexpr char kUntouchedCell = '.';
const std::string kUntouched(1, kUntouchedCell);

// A fresh door in session layout: window columns 1-80, rows 1-24, cursor at its top left.
struct SessionDoor : TestDoor {
  SessionDoor() {
    for (int row = 0; row < pc::VideoBios::kRows; ++row)
      for (int column = 0; column < pc::VideoBios::kColumns; ++column)
        machine.video().PutCell(row, column, kUntouchedCell, 0x00);
    console().SetWindow(1, 1, 80, 24);
  }
  void Feed(const std::string& bytes) {
    for (char c : bytes)
      door::EmulateAnsiChar(door.ansi, door.pc.console(), static_cast<uint8_t>(c));
  }
};

void Check(const Case& c) {
  SessionDoor t;
  t.Feed(c.input);
  EXPECT_EQ(t.console().CursorColumn(), c.column) << "cursor column";
  EXPECT_EQ(t.console().CursorRow(), c.row) << "cursor row";
  if (c.attribute) {
    EXPECT_EQ(t.console().textAttribute(), *c.attribute)
        << "text attribute 0x" << std::hex << int(t.console().textAttribute());
  }
  for (const Cells& cells : c.cells) {
    int last = cells.column + static_cast<int>(cells.text.size()) - 1;
    EXPECT_EQ(t.ScreenText(cells.row, cells.column, last), cells.text)
        << "row " << cells.row << " from column " << cells.column;
    if (!cells.attribute) continue;
    for (int column = cells.column; column <= last; ++column)
      EXPECT_EQ(t.AttributeAt(column, cells.row), *cells.attribute)
          << "attribute at column " << column << " row " << cells.row;
  }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.rule;
}

// --- The documented edge cases, in their order.

// clang-format off
const Case kEdgeCases[] = {
    // ESC [ 0 m gives light grey on black.
    {"ZeroResetsToLightGreyOnBlack", E + "[1;35;44m" + E + "[0mX", 2, 1, 0x07, {{1, 1, "X", 0x07}}},
    // ESC [ m alone resets nothing and makes the current foreground bright.
    {"EmptyMMakesForegroundBright", E + "[0m" + E + "[mX", 2, 1, 0x0F, {{1, 1, "X", 0x0F}}},
    {"EmptyMKeepsTheBackground", E + "[32;44m" + E + "[m", 1, 1, 0x1A},
    {"EmptyMBeforeAnyColourIsDarkGrey", E + "[m", 1, 1, 0x08},
    // ESC [ 1 m before any colour gives dark grey, the bright form of index 0.
    {"BoldBeforeAnyColourIsDarkGrey", E + "[1mX", 2, 1, 0x08, {{1, 1, "X", 0x08}}},
    // Bold before a colour brightens it; bold after a colour only affects later ones.
    {"BoldThenGreenIsLightGreen", E + "[0m" + E + "[1;32m", 1, 1, 0x0A},
    {"GreenThenBoldIsGreen", E + "[0m" + E + "[32;1m", 1, 1, 0x02},
    {"BoldCarriesToTheNextColour", E + "[0m" + E + "[32;1m" + E + "[33m", 1, 1, 0x0E},
    // The reset sets background 0 only when no background follows.
    {"ResetThenBlueIsLightGreyOnBlue", E + "[41m" + E + "[0;44m", 1, 1, 0x17},
    // Blink makes the current colour blink and is remembered.
    {"BlinkMakesCurrentColourBlink", E + "[0m" + E + "[5mX", 2, 1, 0x87, {{1, 1, "X", 0x87}}},
    {"BlinkIsRemembered", E + "[0m" + E + "[5m" + E + "[31m", 1, 1, 0x84},
    // Three ways to clear the window; the cursor goes to its top left.
    {"TwoJClearsTheWindow", "ABC" + E + "[2J", 1, 1, 0x07, {{1, 1, "   ", 0x07}}},
    {"TwoMClearsTheWindow", "ABC" + E + "[2m", 1, 1, 0x07, {{1, 1, "   ", 0x07}}},
    {"FormFeedClearsTheWindow", "ABC\fX", 2, 1, 0x07, {{1, 1, "X  "}}},
    // ESC [ J without a number does not clear; it makes the foreground bright.
    {"EmptyJDoesNotClear", E + "[0mABC" + E + "[J", 4, 1, 0x0F, {{1, 1, "ABC", 0x07}}},
    {"ZeroJResetsTheColours", E + "[1;31;44m" + E + "[0J", 1, 1, 0x07},
    // Cursor position: two digits at most; a missing row or column is 1.
    {"PositionReadsTwoDigitsAtMost", E + "[10;200H", 20, 10, std::nullopt},
    {"PositionWithoutNumbersIsHome", "ABC" + E + "[H", 1, 1, std::nullopt},
    {"PositionWithoutRowIsRowOne", E + "[3;3H" + E + "[;5H", 5, 1, std::nullopt},
    // No clamping: a move past the bound is dropped whole.
    {"ForwardPastColumn80DoesNothing", E + "[99C", 1, 1, std::nullopt},
    {"UpByZeroDoesNotMove", E + "[5;5H" + E + "[0A", 5, 5, std::nullopt},
    // Restore before any save moves to (0, 0): nothing happens.
    {"RestoreBeforeSaveDoesNothing", E + "[5;7H" + E + "[u", 7, 5, std::nullopt},
    // ESC [ 6 n is no final: the H of Hello ends it at row 6, column 1.
    {"DeviceStatusEndsAtTheH", E + "[6nHello",
     5, 6, std::nullopt, {{1, 6, "ello"}, {1, 1, kUntouched}}},
    // Unknown finals swallow text until a final character or a CR.
    {"PrivateModeSwallowsUntilCr", E + "[?7hText\rAB",
     3, 1, std::nullopt, {{1, 1, "AB" + kUntouched}}},
    // ESC [ M music: swallowed up to the A (cursor up), the B after it is shown.
    {"MusicSwallowsUntilAFinal", E + "[5;1H" + E + "[MT120O3GAB",
     2, 4, std::nullopt, {{1, 4, "B"}, {1, 5, kUntouched}}},
    // ESC and a letter other than '[': the ESC glyph, the letter lost, bold and blink off.
    {"EscapeThenLetterShowsEscGlyph", E + "[1;5m" + E + "xZ", 3, 1, 0x88, {{1, 1, E + "Z", 0x88}}},
    {"EscapeThenLetterClearsBoldAndBlink", E + "[1;5m" + E + "xZ" + E + "[32mG",
     4, 1, 0x02, {{3, 1, "G", 0x02}}},
    // A CR inside a sequence ends it unseen: no clear, no line start.
    {"CrEndsASequenceUnseen", E + "[31mABC" + E + "[2\r" + E + "[0m",
     4, 1, 0x07, {{1, 1, "ABC", 0x04}}},
    // 0x0E ends a sequence that is then shown as text, then a line end.
    {"ShiftOutShowsTheSequence", E + "[1;2\x0e", 1, 2, 0x07, {{1, 1, "[1;2\x0e" + kUntouched}}},
    // Tab stops at multiples of 8.
    {"TabAtColumn1WritesSevenSpaces", "\t", 8, 1, std::nullopt, {{1, 1, "       " + kUntouched}}},
    {"TabAtColumn8WritesEightSpaces", E + "[1;8H\t",
     16, 1, std::nullopt, {{7, 1, kUntouched + "        " + kUntouched}}},
    {"TabAtColumn80WrapsToColumn8", E + "[1;80H\t",
     8, 2, std::nullopt, {{80, 1, " "}, {1, 2, "       " + kUntouched}}},
    // More than 255 characters: the 255th is the last and picks the action (here none).
    {"OverflowKeepsFirst255", E + "[1" + std::string(253, ';') + "mX",
     2, 1, 0x07, {{1, 1, "X", 0x07}}},
    {"FinalAs255thIsInterpreted", E + "[1" + std::string(252, ';') + "mX",
     2, 1, 0x08, {{1, 1, "X", 0x08}}},
};
// clang-format on

class AnsiEdgeCase : public testing::TestWithParam<Case> {};
TEST_P(AnsiEdgeCase, LeavesCursorCellsAndAttribute) {
  Check(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Rules, AnsiEdgeCase, testing::ValuesIn(kEdgeCases), CaseName);

// --- The rest of the sequences and byte steps.

// clang-format off
const Case kSequenceRules[] = {
    {"UpMovesByTheCount", E + "[10;10H" + E + "[3A", 10, 7, std::nullopt},
    {"UpWithoutCountIsOne", E + "[10;10H" + E + "[A", 10, 9, std::nullopt},
    {"UpToRow1", E + "[10;10H" + E + "[9A", 10, 1, std::nullopt},
    {"UpPastRow1DoesNothing", E + "[10;10H" + E + "[10A", 10, 10, std::nullopt},
    {"CountReadsTwoDigitsAtMost", E + "[20;10H" + E + "[105A", 10, 10, std::nullopt},
    {"CountIsReadAtPosition2Only", E + "[20;10H" + E + "[;5A", 10, 19, std::nullopt},
    {"DownMovesByTheCount", E + "[10;10H" + E + "[3B", 10, 13, std::nullopt},
    {"DownToRow24", E + "[20;1H" + E + "[4B", 1, 24, std::nullopt},
    // Row 25 is within the bound but outside the window: the console drops it.
    {"DownToRow25IsDroppedByTheWindow", E + "[20;1H" + E + "[5B", 1, 20, std::nullopt},
    {"DownPastRow25DoesNothing", E + "[20;1H" + E + "[6B", 1, 20, std::nullopt},
    {"ForwardMovesByTheCount", E + "[10;10H" + E + "[5C", 15, 10, std::nullopt},
    {"ForwardToColumn80", E + "[10;75H" + E + "[5C", 80, 10, std::nullopt},
    {"ForwardPastColumn80DoesNothingAt75", E + "[10;75H" + E + "[6C", 75, 10, std::nullopt},
    {"BackMovesByTheCount", E + "[10;10H" + E + "[5D", 5, 10, std::nullopt},
    {"BackToColumn1", E + "[10;5H" + E + "[4D", 1, 10, std::nullopt},
    {"BackPastColumn1DoesNothing", E + "[10;5H" + E + "[5D", 5, 10, std::nullopt},
    {"PositionWithSmallF", E + "[3;4f", 4, 3, std::nullopt},
    {"PositionRowOnlyIsColumn1", E + "[5;5H" + E + "[7H", 1, 7, std::nullopt},
    {"PositionColumnAtTheFinalIsColumn1", E + "[5;5H" + E + "[7;H", 1, 7, std::nullopt},
    {"PositionSkipsTheSeparatorUnread", E + "[12x5H", 5, 12, std::nullopt},
    {"PositionIgnoresAThirdNumber", E + "[3;4;5H", 4, 3, std::nullopt},
    {"PositionNonDigitColumnIsColumn1", E + "[5;5H" + E + "[3;xyH", 1, 3, std::nullopt},
    {"PositionRow0IsDroppedByTheConsole", E + "[5;5H" + E + "[0;3H", 5, 5, std::nullopt},
    {"PositionColumn0IsDroppedByTheConsole", E + "[5;5H" + E + "[5;0H", 5, 5, std::nullopt},
    {"PositionRow25IsDroppedByTheConsole", E + "[5;5H" + E + "[25;1H", 5, 5, std::nullopt},
    {"SaveAndRestore", E + "[5;7H" + E + "[s" + E + "[1;1H" + E + "[u", 7, 5, std::nullopt},
    {"ClearToEndOfLine", "ABCDEF" + E + "[1;3H" + E + "[K",
     3, 1, std::nullopt, {{1, 1, "AB    "}, {1, 2, kUntouched}}},
    {"ClearToEndOfLineSmallK", "ABCDEF" + E + "[1;3H" + E + "[k",
     3, 1, std::nullopt, {{1, 1, "AB    "}}},
    {"ClearToEndOfLineIgnoresParameters", "ABCDEF" + E + "[1;3H" + E + "[1K",
     3, 1, std::nullopt, {{1, 1, "AB    "}}},
    // Form feed and tab act inside a sequence, which goes on.
    {"FormFeedInsideASequence", "ABC" + E + "[3\f1mX", 2, 1, 0x04, {{1, 1, "X  "}}},
    {"TabInsideASequence", E + "[3\t1mX", 9, 1, 0x04, {{1, 1, "       X"}}},
    // An ESC inside a sequence keeps its text: "[1;[32m" reads as 1 (bold) then 32, and
    // "[5[H" as row 5 with a non-digit column.
    {"EscapeInsideASequenceKeepsTheText", E + "[1;" + E + "[32m", 1, 1, 0x0A},
    {"EscapeInsideASequenceKeepsTheRow", E + "[5" + E + "[H", 1, 5, std::nullopt},
    {"EscapeInsideThenLetterAbandons", E + "[31" + E + "xZ" + E + "[m",
     3, 1, 0x08, {{1, 1, E + "Z", 0x07}}},
    // A double ESC: the second restarts the ESC state.
    {"DoubleEscape", E + E + "[31mX", 2, 1, 0x04, {{1, 1, "X", 0x04}}},
    // The sequence ended by 0x0E is text: BS in it acts as a teletype BS.
    {"ShiftOutWithBackspace", E + "[ab\b\x0e", 1, 2, std::nullopt, {{1, 1, "[a\x0e" + kUntouched}}},
    // Text outside sequences goes through the teletype: CR LF, BS.
    {"TextIsTeletype", "AB\r\nC\bD", 2, 2, std::nullopt, {{1, 1, "AB"}, {1, 2, "D"}}},
};
// clang-format on

class AnsiSequenceRule : public testing::TestWithParam<Case> {};
TEST_P(AnsiSequenceRule, LeavesCursorCellsAndAttribute) {
  Check(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Rules, AnsiSequenceRule, testing::ValuesIn(kSequenceRules), CaseName);

// --- Graphic rendition: the numbers, the two setters and the reset rules in their order.

// clang-format off
const Case kColourRules[] = {
    {"NormalColourTable",
     E + "[30mA" + E + "[31mB" + E + "[32mC" + E + "[33mD" +
     E + "[34mE" + E + "[35mF" + E + "[36mG" + E + "[37mH",
     9, 1, 0x07,
     {{1, 1, "A", 0x00}, {2, 1, "B", 0x04}, {3, 1, "C", 0x02}, {4, 1, "D", 0x06},
      {5, 1, "E", 0x01}, {6, 1, "F", 0x05}, {7, 1, "G", 0x03}, {8, 1, "H", 0x07}}},
    {"BrightColourTable",
     E + "[1;30mA" + E + "[31mB" + E + "[32mC" + E + "[33mD" +
     E + "[34mE" + E + "[35mF" + E + "[36mG" + E + "[37mH",
     9, 1, 0x0F,
     {{1, 1, "A", 0x08}, {2, 1, "B", 0x0C}, {3, 1, "C", 0x0A}, {4, 1, "D", 0x0E},
      {5, 1, "E", 0x09}, {6, 1, "F", 0x0D}, {7, 1, "G", 0x0B}, {8, 1, "H", 0x0F}}},
    {"BackgroundTable",
     E + "[40mA" + E + "[41mB" + E + "[42mC" + E + "[43mD" +
     E + "[44mE" + E + "[45mF" + E + "[46mG" + E + "[47mH",
     9, 1, 0x77,
     {{1, 1, "A", 0x07}, {2, 1, "B", 0x47}, {3, 1, "C", 0x27}, {4, 1, "D", 0x67},
      {5, 1, "E", 0x17}, {6, 1, "F", 0x57}, {7, 1, "G", 0x37}, {8, 1, "H", 0x77}}},
    // The background setter keeps foreground and blink; the foreground setter keeps bits 4-6.
    {"BackgroundKeepsForeground", E + "[1;31m" + E + "[42m", 1, 1, 0x2C},
    {"ForegroundKeepsBackground", E + "[42m" + E + "[33m", 1, 1, 0x26},
    {"BackgroundKeepsBlink", E + "[5;31m" + E + "[42m", 1, 1, 0xA4},
    // A reset sets light grey without blink, switching blinking off.
    {"ResetSwitchesBlinkOff", E + "[5;31m" + E + "[0m", 1, 1, 0x07},
    {"BoldAndBlinkColour", E + "[1;5;31m", 1, 1, 0x8C},
    {"BoldAndBlinkBeforeAnyColour", E + "[1;5m", 1, 1, 0x88},
    // A reset, and what the rest of its sequence sets after it.
    {"ResetAlone", E + "[1;5;33;44m" + E + "[0m", 1, 1, 0x07},
    {"ResetThenBackgroundIsLightGrey", E + "[44;0m" + E + "[m", 1, 1, 0x1F},  // index 7 kept
    {"ResetThenBold", E + "[31m" + E + "[0;1m", 1, 1, 0x0F},
    {"ResetThenBlink", E + "[31m" + E + "[0;5m", 1, 1, 0x87},
    {"ResetThenBoldAndBlink", E + "[31m" + E + "[0;1;5m", 1, 1, 0x8F},
    {"ResetThenForegroundClearsBackground", E + "[44m" + E + "[0;31m", 1, 1, 0x04},
    {"ForegroundThenResetClearsBackground", E + "[44m" + E + "[31;0m", 1, 1, 0x04},
    {"ResetForegroundAndBackground", E + "[0;31;44m", 1, 1, 0x14},
    {"ResetBackgroundThenBold", E + "[31m" + E + "[0;44;1m", 1, 1, 0x1F},
    {"ResetBlueBackgroundThenBlink", E + "[31m" + E + "[0;44;5m", 1, 1, 0x97},
    // A sequence that touched nothing brightens the current foreground.
    {"UnknownNumberBrightens", E + "[32m" + E + "[7m", 1, 1, 0x0A},
    {"BoldAloneBrightensCurrent", E + "[0;32m" + E + "[1m", 1, 1, 0x0A},
    {"BackgroundAloneKeepsCurrentIndex", E + "[32m" + E + "[44m" + E + "[m", 1, 1, 0x1A},
    // Without a foreground, bold and blink apply to the current colour.
    {"ClearWithBoldBrightens", E + "[32;1m" + E + "[2m", 1, 1, 0x0A},
    {"BackgroundWithBoldBrightens", E + "[32;1m" + E + "[44m", 1, 1, 0x1A},
    {"BackgroundWithBlinkBlinks", E + "[32;5m" + E + "[44m", 1, 1, 0x92},
    {"BlinkAloneBlinksCurrent", E + "[32m" + E + "[5m", 1, 1, 0x82},
    {"BlinkAfterBoldKeepsBright", E + "[1;32m" + E + "[5m", 1, 1, 0x8A},
    {"ColourSetsCurrentIndex", E + "[36m" + E + "[1m", 1, 1, 0x0B},
    // Numbers: non-digits skipped, runs cut into two-digit numbers.
    {"RunCutIntoTwoDigitNumbers", E + "[1231m", 1, 1, 0x04},             // 12, 31
    {"LeadingZeroIsOne", E + "[01;32m", 1, 1, 0x0A},                     // 01 = bold, 32
    {"AnyNonDigitSeparates", E + "[1x33m", 1, 1, 0x0E},                  // 1, 33
    {"XtermColourReadsAsBlinkThenReset", E + "[38;5;200m", 1, 1, 0x07},  // 38, 5, 20, 0
    {"JReadsLikeM", E + "[1;33J", 1, 1, 0x0E},
    {"FlagsAreClearedPerSequence", E + "[0;31m" + E + "[1m", 1, 1, 0x0C},
};
// clang-format on

class AnsiColourRule : public testing::TestWithParam<Case> {};
TEST_P(AnsiColourRule, LeavesCursorCellsAndAttribute) {
  Check(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Rules, AnsiColourRule, testing::ValuesIn(kColourRules), CaseName);

// --- The interfaces.

// EmulateAnsiText is EmulateAnsiChar for each byte: every table row, fed in pieces of
// at most 255 bytes (so sequences are split across calls), gives the same screen.
TEST(AnsiEmulator, TextIsTheSameAsOneCharAtATime) {
  std::vector<Case> all(std::begin(kEdgeCases), std::end(kEdgeCases));
  all.insert(all.end(), std::begin(kSequenceRules), std::end(kSequenceRules));
  all.insert(all.end(), std::begin(kColourRules), std::end(kColourRules));
  for (const Case& c : all) {
    for (size_t piece : {size_t{1}, size_t{3}, size_t{255}}) {
      SessionDoor byChar, byText;
      byChar.Feed(c.input);
      for (size_t at = 0; at < c.input.size(); at += piece)
        door::EmulateAnsiText(byText.door.ansi, byText.door.pc.console(),
                              std::string_view(c.input).substr(at, piece));
      EXPECT_EQ(byText.machine.video().screen(), byChar.machine.video().screen()) << c.rule;
      EXPECT_EQ(byText.console().CursorColumn(), byChar.console().CursorColumn()) << c.rule;
      EXPECT_EQ(byText.console().CursorRow(), byChar.console().CursorRow()) << c.rule;
      EXPECT_EQ(byText.console().textAttribute(), byChar.console().textAttribute()) << c.rule;
    }
  }
}

// The same on long pseudo-random mixes in windows of several shapes: runs of glyphs
// that reach and pass the row's right edge and scroll, broken by line ends, BS, BEL,
// tabs, form feeds and sequences, fed in pieces of several sizes. Among the glyphs are
// the bytes on either side of 20h and 80h, GB2312 pairs, and controls nothing acts on,
// alone and amid eight glyphs.
TEST(AnsiEmulator, RandomMixesAreTheSameAsOneCharAtATime) {
  const std::vector<std::string> pieces = {"a",
                                           "Hello, world",
                                           std::string(79, 'x'),
                                           std::string(200, '#'),
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\b",
                                           "\a",
                                           "\t",
                                           "\f",
                                           E + "[1;33m",
                                           E + "[0m",
                                           E + "[5;10H",
                                           E + "[2C",
                                           E + "[K",
                                           E + "x",
                                           E + "[12",
                                           "\x0e",
                                           std::string("\0\x01\xff\x1a", 4),
                                           "\x1f\x20\x7f\x80\x9f\xa0\xdf\xe0\xff",
                                           std::string(40, '\xb0') + "\xa1",
                                           "abcdefghijklmnop\x01qrstuvw",
                                           std::string("0123456\x1e") + "89ABCDEF"};
  struct Window {
    int left, top, right, bottom;
  };
  const Window windows[] = {{1, 1, 80, 24}, {1, 1, 80, 25}, {30, 5, 60, 12}, {79, 1, 80, 3}};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (const Window& w : windows) {
    for (int round = 0; round < 20; ++round) {
      std::string input;
      while (input.size() < 3000) input += pieces[next() % pieces.size()];
      SessionDoor byChar, byText;
      byChar.console().SetWindow(w.left, w.top, w.right, w.bottom);
      byText.console().SetWindow(w.left, w.top, w.right, w.bottom);
      byChar.Feed(input);
      for (size_t at = 0; at < input.size();) {
        size_t piece = 1 + next() % 300;
        door::EmulateAnsiText(byText.door.ansi, byText.door.pc.console(),
                              std::string_view(input).substr(at, piece));
        at += piece;
      }
      ASSERT_EQ(byText.machine.video().screen(), byChar.machine.video().screen()) << round;
      ASSERT_EQ(byText.console().CursorColumn(), byChar.console().CursorColumn()) << round;
      ASSERT_EQ(byText.console().CursorRow(), byChar.console().CursorRow()) << round;
      ASSERT_EQ(byText.console().textAttribute(), byChar.console().textAttribute()) << round;
    }
  }
}

TEST(AnsiEmulator, SequenceSplitAcrossCallsIsPutTogether) {
  SessionDoor t;
  door::EmulateAnsiText(t.door.ansi, t.door.pc.console(), E + "[3");
  door::EmulateAnsiText(t.door.ansi, t.door.pc.console(), "1");
  door::EmulateAnsiText(t.door.ansi, t.door.pc.console(), "mX");
  EXPECT_EQ(t.ScreenText(1, 1, 1), "X");
  EXPECT_EQ(t.AttributeAt(1, 1), 0x04);  // red
}

TEST(AnsiEmulator, StartsAllZero) {
  door::AnsiEmulator a;
  EXPECT_FALSE(a.inSequence);
  EXPECT_FALSE(a.escapeJustSeen);
  EXPECT_TRUE(a.sequence.empty());
  EXPECT_FALSE(a.bold);
  EXPECT_FALSE(a.blink);
  EXPECT_EQ(a.currentForeground, 0);
  EXPECT_EQ(a.savedColumn, 0);
  EXPECT_EQ(a.savedRow, 0);
  EXPECT_FALSE(a.attributeTouched || a.foregroundSet || a.backgroundSet || a.resetSeen);
}

TEST(AnsiEmulator, ResetEndsTheSequenceAndClearsBoldAndBlink) {
  SessionDoor t;
  t.Feed(E + "[1;5;33m" + E + "[3");
  door::ResetAnsiEmulation(t.door.ansi);
  EXPECT_FALSE(t.door.ansi.inSequence);
  EXPECT_TRUE(t.door.ansi.sequence.empty());
  EXPECT_FALSE(t.door.ansi.bold);
  EXPECT_FALSE(t.door.ansi.blink);
  t.Feed("1mX");  // no longer a sequence: shown
  EXPECT_EQ(t.ScreenText(1, 1, 3), "1mX");
}

TEST(AnsiEmulator, ResetKeepsColourIndexAndSavedPosition) {
  SessionDoor t;
  t.Feed(E + "[33;5m" + E + "[5;7H" + E + "[s");
  door::ResetAnsiEmulation(t.door.ansi);
  t.Feed(E + "[m");  // blink is off now: bright yellow, not blinking yellow
  EXPECT_EQ(t.console().textAttribute(), 0x0E);
  t.Feed(E + "[1;1H" + E + "[u");
  EXPECT_EQ(t.console().CursorColumn(), 7);
  EXPECT_EQ(t.console().CursorRow(), 5);
}

TEST(AnsiEmulator, PerSequenceFlagsAreClearedAfterM) {
  SessionDoor t;
  t.Feed(E + "[0;31;44m");
  EXPECT_FALSE(t.door.ansi.attributeTouched || t.door.ansi.foregroundSet ||
               t.door.ansi.backgroundSet || t.door.ansi.resetSeen);
  EXPECT_EQ(t.door.ansi.currentForeground, 1);
}

TEST(AnsiEmulator, SequenceTextStopsAt255) {
  SessionDoor t;
  t.Feed(E + "[" + std::string(300, 'x'));
  EXPECT_TRUE(t.door.ansi.inSequence);
  EXPECT_EQ(t.door.ansi.sequence, "[" + std::string(254, 'x'));
  t.Feed("m");
  EXPECT_FALSE(t.door.ansi.inSequence);
  EXPECT_TRUE(t.door.ansi.sequence.empty());
}

// Inside a window that does not start at the screen's corner, positions are relative.
TEST(AnsiEmulator, PositionsAreInsideTheWindow) {
  SessionDoor t;
  t.console().SetWindow(11, 6, 50, 20);
  t.Feed(E + "[2;3HX");
  EXPECT_EQ(t.machine.video().CharacterAt(6, 12), 'X');  // screen row 7, column 13 from 1
  t.Feed(E + "[16;1H");                                  // outside the 15-row window: dropped
  EXPECT_EQ(t.console().CursorColumn(), 4);
  EXPECT_EQ(t.console().CursorRow(), 2);
}

// Cursor down's bound is row 25, whatever the window: in a 25-row window row 25 is reached.
TEST(AnsiEmulator, DownIsBoundedByRow25) {
  SessionDoor t;
  t.console().SetWindow(1, 1, 80, 25);
  t.Feed(E + "[20;1H" + E + "[5B");
  EXPECT_EQ(t.console().CursorRow(), 25);
  t.Feed(E + "[1B");
  EXPECT_EQ(t.console().CursorRow(), 25);
}

// A window narrower than a tab stop never reaches one; the tab still ends.
TEST(AnsiEmulator, TabInANarrowWindowEnds) {
  SessionDoor t;
  t.console().SetWindow(1, 1, 5, 24);
  t.Feed("\tX");
  EXPECT_FALSE(t.door.ansi.inSequence);
}

}  // namespace
