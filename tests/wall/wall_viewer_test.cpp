// The wall viewer: the pages of walls of 0, 3, 4 and 7 entries as exact bytes to the
// caller and as cells of the local screen, and CenterPrint.
#include "wall/wall_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/fixed_texts/texts.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"
#include "tests/support/wall_files.h"
#include "wall/wall_file.h"

namespace {

using testing_support::ScratchDirectory;
using testing_support::WriteWall;

// 青石市 ＲＯＶＥＮＡ ＢＢＳ 电子留言板 (V2.0)
const std::string kTitle(texts::kViewerTitle);
// 请按任意键观看留言  ESC键退出观看: press any key to see more, ESC ends the viewing.
const std::string kMore(texts::kViewerMore);
// 没有了,请按任意键退出: no more; press any key to leave.
const std::string kNoMore(texts::kViewerNoMore);

// Attributes: light magenta, yellow and light cyan on black.
constexpr uint8_t kTitleColour = 0x0D;
constexpr uint8_t kStampColour = 0x0E;
constexpr uint8_t kLineColour = 0x0B;

// Entry n of a test wall, written by "CALLER n" (shown as "Caller n").
wall::WallEntry NumberedEntry(int n) {
  std::string number = std::to_string(n);
  wall::WallEntry entry;
  entry.name = "CALLER " + number;
  entry.date = "03-0" + number + "-98";
  entry.time = "1" + number + ":45";
  for (int line = 0; line < wall::kLineCount; ++line)
    entry.lines[line] = "entry " + number + " line " + std::to_string(line + 1);
  return entry;
}

std::vector<wall::WallEntry> NumberedWall(int size) {
  std::vector<wall::WallEntry> entries;
  for (int n = 1; n <= size; ++n) entries.push_back(NumberedEntry(n));
  return entries;
}

// 在 <date> <time> 的时候, Caller n 说 : at <date> <time>, Caller n said.
std::string Stamp(const wall::WallEntry& entry) {
  return std::string(texts::kStampAt) + entry.date + " " + entry.time +
         std::string(texts::kStampSaid) + "Caller " + entry.name.substr(7) +
         std::string(texts::kStampSays);
}

const std::string kCenteredTitle = std::string(18, ' ') + kTitle + std::string(18, ' ');

// One page as the caller receives it. The colour cache starts at light grey on black, so
// the first title colour adds bold (ESC[1;35m); later pages come from light cyan, which
// is bright already (ESC[35m).
std::string PageBytes(const std::vector<wall::WallEntry>& entries, bool first, bool more) {
  std::string bytes =
      "\x1b[2J\x1b[H" + std::string(first ? "\x1b[1;35m" : "\x1b[35m") + kCenteredTitle;
  for (size_t slot = 1; slot <= entries.size(); ++slot) {
    const wall::WallEntry& entry = entries[slot - 1];
    bytes += "\x1b[33m\x1b[" + std::to_string(6 * slot - 3) + ";2f" + Stamp(entry) + "\r\n";
    bytes += "\x1b[36m";
    for (const std::string& line : entry.lines) bytes += "    " + line + "\r\n";
    bytes += slot == 3 && more ? "\x1b[22;46f" + kMore : "\x1b[22;53f" + kNoMore;
  }
  return bytes;
}

class WallViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
    // A session that has just started, with an hour to go: the key waits keep the time.
    t.door.time.startHour = t.clock.now.hour;
    t.door.time.startMinute = t.clock.now.minute;
    t.door.config.caller.minutesAllowed = 60;
  }
  int Run() {
    return t.machine.RunProgram([&] { wall::RunWallViewer(t.door); });
  }
  void ExpectRow(int row, int from, const std::string& text, uint8_t attribute) {
    int to = from + static_cast<int>(text.size()) - 1;
    EXPECT_EQ(t.ScreenText(row, from, to), text) << "row " << row;
    for (int column = from; column <= to; ++column)
      EXPECT_EQ(t.AttributeAt(column, row), attribute) << "column " << column << ", row " << row;
  }
  // The local screen shows `entries` in their slots under the title.
  void ExpectEntriesShown(const std::vector<wall::WallEntry>& entries) {
    ExpectRow(1, 1, kCenteredTitle, kTitleColour);
    for (size_t slot = 1; slot <= entries.size(); ++slot) {
      int row = 6 * static_cast<int>(slot) - 3;
      ExpectRow(row, 2, Stamp(entries[slot - 1]), kStampColour);
      for (int line = 1; line <= wall::kLineCount; ++line)
        ExpectRow(row + line, 1, "    " + entries[slot - 1].lines[line - 1], kLineColour);
    }
  }

  ScratchDirectory dir;
  testing_support::TestDoor t;
};

TEST_F(WallViewerTest, AMissingWallEndsAtOnce) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(t.TakeSent(), "");
}

TEST_F(WallViewerTest, AnEmptyWallEndsAtOnce) {
  WriteWall({});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(t.TakeSent(), "");
}

TEST_F(WallViewerTest, ThreeEntriesFillOnePageAndAnyKeyEnds) {
  std::vector<wall::WallEntry> entries = NumberedWall(3);
  WriteWall(entries);
  t.caller.TypeWhenSent(kNoMore, "x");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(t.TakeSent(), PageBytes(entries, true, false));

  ExpectEntriesShown(entries);
  // Row 21 stays empty; the no-more prompt stands alone on row 22.
  EXPECT_EQ(t.ScreenText(21), std::string(80, ' '));
  EXPECT_EQ(t.ScreenText(22, 1, 52), std::string(52, ' '));
  ExpectRow(22, 53, kNoMore, kLineColour);
  EXPECT_EQ(t.ScreenText(22, 74, 80), std::string(7, ' '));
}

TEST_F(WallViewerTest, AFourthEntryGetsASecondPage) {
  std::vector<wall::WallEntry> entries = NumberedWall(4);
  WriteWall(entries);
  t.caller.TypeWhenSent(kMore, " ");
  t.caller.TypeWhenSent(kNoMore, " ");
  EXPECT_EQ(Run(), 0);
  std::vector<wall::WallEntry> first(entries.begin(), entries.begin() + 3);
  EXPECT_EQ(t.TakeSent(), PageBytes(first, true, true) + PageBytes({entries[3]}, false, false));

  // The second page: entry 4 in slot 1, nothing in slots 2 and 3, the no-more prompt.
  ExpectEntriesShown({entries[3]});
  for (int row = 9; row <= 21; ++row) EXPECT_EQ(t.ScreenText(row), std::string(80, ' '));
  EXPECT_EQ(t.ScreenText(22, 1, 52), std::string(52, ' '));
  ExpectRow(22, 53, kNoMore, kLineColour);
}

TEST_F(WallViewerTest, EscapeOnTheFirstPageEndsAtOnce) {
  std::vector<wall::WallEntry> entries = NumberedWall(7);
  WriteWall(entries);
  t.caller.TypeWhenSent(kMore, "\x1b");
  EXPECT_EQ(Run(), 0);
  std::vector<wall::WallEntry> first(entries.begin(), entries.begin() + 3);
  EXPECT_EQ(t.TakeSent(), PageBytes(first, true, true));

  ExpectEntriesShown(first);
  // The more prompt (columns 46-78) covers the no-more prompts of slots 1 and 2.
  EXPECT_EQ(t.ScreenText(22, 1, 45), std::string(45, ' '));
  ExpectRow(22, 46, kMore, kLineColour);
  EXPECT_EQ(t.ScreenText(22, 79, 80), "  ");
}

TEST_F(WallViewerTest, SevenEntriesGiveThreePages) {
  std::vector<wall::WallEntry> entries = NumberedWall(7);
  WriteWall(entries);
  t.caller.TypeWhenSent(kMore, " ");
  t.caller.TypeWhenSent(kMore, " ");
  t.caller.TypeWhenSent(kNoMore, " ");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(t.TakeSent(), PageBytes({entries[0], entries[1], entries[2]}, true, true) +
                              PageBytes({entries[3], entries[4], entries[5]}, false, true) +
                              PageBytes({entries[6]}, false, false));
  ExpectEntriesShown({entries[6]});
}

TEST_F(WallViewerTest, An80ByteLineBehindTheIndentWraps) {
  wall::WallEntry entry = NumberedEntry(1);
  std::string longLine;
  for (int i = 0; i < 8; ++i) longLine += "0123456789";
  entry.lines[0] = longLine;
  WriteWall({entry});
  t.caller.TypeWhenSent(kNoMore, " ");
  EXPECT_EQ(Run(), 0);
  // The caller gets the line as it is; its own terminal wraps it.
  EXPECT_EQ(t.TakeSent(), PageBytes({entry}, true, false));

  // Locally the last 4 bytes go to column 1 of the next row, and the line end after them
  // pushes the other lines one row down.
  ExpectRow(4, 1, "    " + longLine.substr(0, 76), kLineColour);
  ExpectRow(5, 1, longLine.substr(76), kLineColour);
  EXPECT_EQ(t.ScreenText(5, 5, 80), std::string(76, ' '));
  for (int line = 2; line <= wall::kLineCount; ++line)
    ExpectRow(4 + line, 1, "    " + entry.lines[line - 1], kLineColour);
}

struct CenterCase {
  std::string text;
  size_t left, right;  // blanks around the text
};

class CenterPrintTest : public ::testing::TestWithParam<CenterCase> {
 protected:
  void SetUp() override {
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
  }
  testing_support::TestDoor t;
};

TEST_P(CenterPrintTest, PadsToOneLineOf80BytesWithTheOddBlankOnTheRight) {
  const CenterCase& c = GetParam();
  wall::CenterPrint(t.door, c.text);
  std::string line = std::string(c.left, ' ') + c.text + std::string(c.right, ' ');
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(t.TakeSent(), line);
  EXPECT_EQ(t.ScreenText(1), line);
}

INSTANTIATE_TEST_SUITE_P(Cases, CenterPrintTest,
                         ::testing::Values(CenterCase{"", 40, 40}, CenterCase{"abc", 38, 39},
                                           CenterCase{"abcd", 38, 38}, CenterCase{kTitle, 18, 18},
                                           CenterCase{std::string(79, 'x'), 0, 1},
                                           CenterCase{std::string(80, 'x'), 0, 0}));

TEST(CenterPrintLongTextTest, MoreThan80BytesArePrintedAsTheyAre) {
  testing_support::TestDoor t;
  t.ConnectCaller();
  for (size_t size : {81u, 120u}) {
    std::string text(size, 'y');
    wall::CenterPrint(t.door, text);
    EXPECT_EQ(t.TakeSent(), text);
  }
}

}  // namespace
