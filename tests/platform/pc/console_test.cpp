// The console's teletype: text written through it leaves the same cells, attributes and
// cursor as a plain model of the teletype rules, one byte at a time, with the usual
// glyph taking its short way and the edges, the controls and the scrolling their long
// one.
#include "platform/pc/console.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"

namespace {

constexpr int kColumns = pc::VideoBios::kColumns;

struct Window {
  int left, top, right, bottom;  // screen coordinates from 1
};

// The screen as the plain model keeps it: cells as at B800h, the cursor from 0.
struct Model {
  std::array<uint8_t, pc::VideoBios::kScreenBytes> cells;
  int row, column;
};

void Put(Model& m, int row, int column, uint8_t c, uint8_t attribute) {
  m.cells[(row * kColumns + column) * 2] = c;
  m.cells[(row * kColumns + column) * 2 + 1] = attribute;
}

// BEL, BS, LF and CR act, every other byte is a glyph; a glyph at the right edge wraps
// and the window scrolls at its bottom, its new last row blank in the text attribute.
void ModelWrite(Model& m, const Window& w, uint8_t attribute, uint8_t c) {
  int x = m.column + 1;
  int y = m.row + 1;
  if (c == 7) return;
  if (c == 8) {
    if (x > w.left) --x;
  } else if (c == 10) {
    ++y;
  } else if (c == 13) {
    x = w.left;
  } else {
    Put(m, y - 1, x - 1, c, attribute);
    if (++x > w.right) {
      x = w.left;
      ++y;
    }
  }
  if (y > w.bottom) {
    for (int row = w.top; row < w.bottom; ++row)
      for (int column = w.left; column <= w.right; ++column)
        for (int byte = 0; byte < 2; ++byte)
          m.cells[((row - 1) * kColumns + column - 1) * 2 + byte] =
              m.cells[(row * kColumns + column - 1) * 2 + byte];
    for (int column = w.left; column <= w.right; ++column)
      Put(m, w.bottom - 1, column - 1, ' ', attribute);
    y = w.bottom;
  }
  m.row = y - 1;
  m.column = x - 1;
}

struct Case {
  const char* name;
  Window window;
  int column, row;  // where the cursor starts, screen coordinates from 1
  std::string text;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

std::string Lines(int count, int length) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < length; ++j) text += static_cast<char>('A' + (i + j) % 26);
    text += "\r\n";
  }
  return text;
}

// Every byte value but the four that act, in order.
std::string GlyphBytes() {
  std::string glyphs;
  for (int c = 0; c < 256; ++c)
    if (c != 7 && c != 8 && c != 10 && c != 13) glyphs += static_cast<char>(c);
  return glyphs;
}

// clang-format off
const Case kCases[] = {
    {"FillsRowToColumn80AndWraps", {1, 1, 80, 24}, 1, 1, std::string(80, 'x') + "y"},
    {"WrapsAtColumn80OnRow24AndScrolls", {1, 1, 80, 24}, 75, 24, "0123456789"},
    {"ScrollsAtRow25WithoutAStatusLine", {1, 1, 80, 25}, 1, 25, std::string(85, 'z')},
    {"LongLinesScrollTheSessionWindow", {1, 1, 80, 24}, 1, 1, Lines(40, 72)},
    {"LinesOfExactly80Columns", {1, 1, 80, 24}, 1, 20, Lines(8, 80)},
    {"NarrowWindowWrapsAndScrollsInside", {10, 5, 20, 8}, 10, 5, std::string(60, 'n') + "\r\nend"},
    {"LastColumnOfANarrowWindow", {10, 5, 20, 8}, 19, 8, "abc"},
    {"WindowOf36ColumnsWrapsAndScrolls", {5, 3, 40, 6}, 5, 3, Lines(6, 50) + std::string(150, 'w')},
    {"ControlsAtTheEdges", {1, 1, 80, 24}, 1, 24, "\b\a\rA\n\n\r\b" + std::string(79, 'c') + "\bD\n"},
    {"EveryByteThatIsAGlyph", {1, 1, 80, 24}, 1, 1, GlyphBytes()},
    {"CursorBelowTheWindowScrollsFirst", {1, 1, 80, 24}, 5, 25, "below"},
    {"CursorRightOfANarrowWindowWraps", {10, 5, 20, 8}, 30, 6, "rs"},
    {"CursorLeftOfANarrowWindowGoesOn", {10, 5, 20, 8}, 3, 6, "left of it"},
};
// clang-format on

class ConsoleTeletype : public testing::TestWithParam<Case> {};

// The case's window and cursor on a screen of cells nobody wrote yet, in an attribute
// nobody uses, so every write shows; the model starts from the same screen.
struct TeletypeScreen {
  explicit TeletypeScreen(const Case& c) {
    for (int row = 0; row < pc::VideoBios::kRows; ++row)
      for (int column = 0; column < kColumns; ++column) video.PutCell(row, column, '.', 0x5A);
    console.SetWindow(c.window.left, c.window.top, c.window.right, c.window.bottom);
    console.SetTextAttribute(0x1E);
    video.SetCursor(c.row - 1, c.column - 1);
    model = Model{video.screen(), c.row - 1, c.column - 1};
  }
  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  pc::VideoBios& video = machine.video();
  pc::Console& console = machine.console();
  Model model{};
};

TEST_P(ConsoleTeletype, LeavesTheCellsAndCursorOfThePlainRules) {
  const Case& c = GetParam();
  TeletypeScreen t(c);
  for (size_t at = 0; at < c.text.size(); ++at) {
    uint8_t byte = static_cast<uint8_t>(c.text[at]);
    t.console.WriteChar(byte);
    ModelWrite(t.model, c.window, t.console.textAttribute(), byte);
    ASSERT_EQ(t.video.cursorRow(), t.model.row) << "after byte " << at;
    ASSERT_EQ(t.video.cursorColumn(), t.model.column) << "after byte " << at;
  }
  EXPECT_TRUE(t.video.screen() == t.model.cells);
}

// Write takes runs of glyphs at once: the same cells and cursor as the plain rules.
TEST_P(ConsoleTeletype, WriteOfTheWholeTextLeavesTheSame) {
  const Case& c = GetParam();
  TeletypeScreen t(c);
  t.console.Write(c.text);
  for (char byte : c.text)
    ModelWrite(t.model, c.window, t.console.textAttribute(), static_cast<uint8_t>(byte));
  EXPECT_EQ(t.video.cursorRow(), t.model.row);
  EXPECT_EQ(t.video.cursorColumn(), t.model.column);
  EXPECT_TRUE(t.video.screen() == t.model.cells);
}

// WriteGlyphs takes a run with no byte that acts: each run of glyphs through it and
// each byte that acts through WriteChar leave the same cells and cursor.
TEST_P(ConsoleTeletype, WriteGlyphsOfEachRunLeavesTheSame) {
  const Case& c = GetParam();
  TeletypeScreen t(c);
  auto acts = [](char byte) { return byte == 7 || byte == 8 || byte == 10 || byte == 13; };
  for (size_t at = 0; at < c.text.size();) {
    size_t end = at;
    while (end < c.text.size() && !acts(c.text[end])) ++end;
    t.console.WriteGlyphs(std::string_view(c.text).substr(at, end - at));
    if (end < c.text.size()) t.console.WriteChar(static_cast<uint8_t>(c.text[end++]));
    at = end;
  }
  for (char byte : c.text)
    ModelWrite(t.model, c.window, t.console.textAttribute(), static_cast<uint8_t>(byte));
  EXPECT_EQ(t.video.cursorRow(), t.model.row);
  EXPECT_EQ(t.video.cursorColumn(), t.model.column);
  EXPECT_TRUE(t.video.screen() == t.model.cells);
}

INSTANTIATE_TEST_SUITE_P(Rules, ConsoleTeletype, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
