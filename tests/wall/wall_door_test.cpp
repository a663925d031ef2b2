#include "wall/wall_door.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/fixed_texts/texts.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"
#include "tests/support/wall_files.h"
#include "wall/wall_file.h"

namespace {

using testing_support::ReadWall;
using testing_support::ScratchDirectory;
using testing_support::WriteWall;

const std::string kChoose(texts::kChoosePrompt);
const std::string kSave(texts::kSavePrompt);
// The prompt of an entry's first line. Tests hang the typing for all five lines on it, since one
// reply may hold several carriage returns.
const std::string kFirstLine = std::string(texts::kLineLabel) + "1: ";

// The place stays empty, which lets a test see whether the program filled it in.
wall::WallEntry Entry(const std::string& name, const std::string& text) {
  wall::WallEntry entry;
  entry.name = name;
  entry.date = "01-02-03";
  entry.time = "04:05";
  entry.lines = {text, "", "", "", ""};
  return entry;
}

class WallDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScratchDirectory::Write("pinbod.ans", "MENU\r\n");
    ScratchDirectory::Write("hqwrbg.ans", "BACKGROUND\r\n");
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
    t.door.config.caller.userFirstName = "JOHN";
    t.door.config.caller.userLastName = "SMITH";
  }
  int Run(std::vector<std::string> parameters = {}) {
    t.machine.SetParameters(std::move(parameters));
    return t.machine.RunProgram([&] { wall::RunWallDoor(t.door); });
  }
  // The caller answers each menu with the next key.
  void AnswerMenus(const std::string& keys) {
    for (char key : keys) t.caller.TypeWhenSent(kChoose, std::string(1, key));
  }

  // Declared before t, so the directory is there before the door is built and goes after it.
  ScratchDirectory dir;
  testing_support::TestDoor t;
};

// One command line and the outcome it must have; answer is typed only when asked is true.
struct ReadFirstCase {
  const char* name;
  std::vector<std::string> parameters;
  std::string answer;
  bool asked, menuShown;
};

class ReadFirstQuestionTest : public WallDoorTest,
                              public ::testing::WithParamInterface<ReadFirstCase> {};

// The q is queued in every case. After the answer n no menu comes, so it stays unused and the
// program must end with status 0 by itself.
TEST_P(ReadFirstQuestionTest, OnlyAFirstParameterOfExactlyMinusRAsks) {
  const ReadFirstCase& c = GetParam();
  if (c.asked) t.caller.TypeWhenSent(std::string(texts::kAskReadFirst), c.answer);
  AnswerMenus("q");
  EXPECT_EQ(Run(c.parameters), 0);
  std::string sent = t.TakeSent();
  EXPECT_EQ(sent.find(std::string(texts::kAskReadFirst)) != std::string::npos, c.asked);
  EXPECT_EQ(sent.find("MENU") != std::string::npos, c.menuShown);
}

// Enter counts as yes. A capital -R, or -r behind another parameter, goes straight to the menu
// without the question.
INSTANTIATE_TEST_SUITE_P(Cases, ReadFirstQuestionTest,
                         ::testing::Values(ReadFirstCase{"Enter", {"-r"}, "\r", true, true},
                                           ReadFirstCase{"Yes", {"-r"}, "y", true, true},
                                           ReadFirstCase{"No", {"-r"}, "n", true, false},
                                           ReadFirstCase{"UpperCase", {"-R"}, "", false, true},
                                           ReadFirstCase{"Second", {"/N2", "-r"}, "", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallDoorTest, MenuKeysIgnoreCaseAndUnknownKeysShowTheMenuAgain) {
  // The keys x and ? each bring the menu up again and the capital Q leaves from the third one,
  // hence three menus.
  AnswerMenus("x?Q");
  EXPECT_EQ(Run(), 0);
  std::string sent = t.TakeSent();
  int menus = 0;
  // The search resumes one past the last hit; from the hit itself it would find the same menu
  // forever.
  for (size_t at = sent.find("MENU"); at != std::string::npos; at = sent.find("MENU", at + 1))
    ++menus;
  EXPECT_EQ(menus, 3);
}

TEST_F(WallDoorTest, ReadWithoutAWallEndsTheProgram) {
  // No q is queued: with no wall file, r itself has to end the program, before the background is
  // drawn.
  AnswerMenus("r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(t.TakeSent().find("BACKGROUND"), std::string::npos);
}

TEST_F(WallDoorTest, ReadAnEmptyWallShowsTheBackgroundThenTheMenu) {
  // A wall that exists without entries is not the same as a missing one: the background appears,
  // no prompt to continue follows, and the menu returns.
  WriteWall({});
  AnswerMenus("rq");
  EXPECT_EQ(Run(), 0);
  std::string sent = t.TakeSent();
  EXPECT_NE(sent.find("BACKGROUND"), std::string::npos);
  EXPECT_EQ(sent.find(std::string(texts::kReadContinue)), std::string::npos);
}

TEST_F(WallDoorTest, EscapeStopsReadingAfterTheNewestEntry) {
  // The first name is stored in capitals while the stamp below expects Mary Lee, so the display
  // must apply name case to what the record holds.
  WriteWall({Entry("MARY LEE", "first"), Entry("Bo", "second"), Entry("Cy", "third")});
  AnswerMenus("r");
  t.caller.TypeWhenSent(std::string(texts::kReadContinue), "\x1b");
  AnswerMenus("q");
  EXPECT_EQ(Run(), 0);
  std::string sent = t.TakeSent();
  // 在 01-02-03 04:05 的时候, Mary Lee 说  on row 14 from column 5.
  std::string stamp = "\x1b[14;5f" + std::string(texts::kStampAt) + "01-02-03 04:05" +
                      std::string(texts::kStampSaid) + "Mary Lee" + std::string(texts::kStampSays);
  EXPECT_NE(sent.find(stamp), std::string::npos);
  EXPECT_NE(sent.find("\x1b[15;7ffirst\r\n"), std::string::npos);
  EXPECT_EQ(sent.find("second"), std::string::npos);
}

TEST_F(WallDoorTest, WriteMovesTheCallersEntryToTheTop) {
  WriteWall({Entry("Mary Lee", "hers"), Entry("John Smith", "old"), Entry("Cy", "his")});
  AnswerMenus("w");
  // Each carriage return ends one entry line, so this single reply fills all five.
  t.caller.TypeWhenSent(kFirstLine, "one\rtwo\rthree\rfour\rfive\r");
  t.caller.TypeWhenSent(kSave, "y");
  AnswerMenus("q");
  EXPECT_EQ(Run(), 0);

  std::vector<wall::WallEntry> wall = ReadWall();
  ASSERT_EQ(wall.size(), 3u);
  EXPECT_EQ(wall[0].name, "John Smith");
  EXPECT_EQ(wall[0].date, "12-22-26");
  EXPECT_EQ(wall[0].time, "10:30");
  // The old entry had no place, so this value was filled in when the entry was replaced.
  EXPECT_EQ(wall[0].place, "Northvale Harbor");
  EXPECT_EQ(wall[0].lines, (std::array<std::string, 5>{"one", "two", "three", "four", "five"}));
  EXPECT_EQ(wall[1].lines[0], "hers");
  EXPECT_EQ(wall[2].lines[0], "his");
  // The stamp shown while typing carries today's date and the full caller name.
  std::string stamp = std::string(texts::kStampAt) + "12-22-26 10:30" +
                      std::string(texts::kStampSaid) + "John Smith";
  EXPECT_NE(t.TakeSent().find(stamp), std::string::npos);
}

TEST_F(WallDoorTest, DecliningLeavesTheWallAndCreatesAMissingOne) {
  AnswerMenus("w");
  t.caller.TypeWhenSent(kFirstLine, "a\rb\rc\rd\re\r");
  // Keys other than Y and N print the prompt again.
  t.caller.TypeWhenSent(kSave, "x");
  t.caller.TypeWhenSent(kSave, "n");
  AnswerMenus("q");
  EXPECT_EQ(Run(), 0);
  // Starting to write creates the wall file, so it exists but is empty after the caller declines.
  EXPECT_TRUE(std::filesystem::exists("pinbod.dat"));
  EXPECT_EQ(ScratchDirectory::Read("pinbod.dat"), "");
  EXPECT_FALSE(std::filesystem::exists("temp.dat"));
}

// A save that cannot be made is found before a line is asked for; the caller reads one
// line in light red where the save prompt stands, the sysop's report says why, and any
// key brings the menu back.
TEST_F(WallDoorTest, ASaveThatCannotBeMadeIsToldBeforeTheFirstLine) {
  std::filesystem::create_directory("temp.dat");
  const std::string told = "\x1b[1;31;44m\x1b[20;12f" + std::string(texts::kWallNotWritable);
  AnswerMenus("w");
  t.caller.TypeWhenSent(told, "x");
  AnswerMenus("q");
  EXPECT_EQ(Run(), 0);
  std::string sent = t.TakeSent();
  EXPECT_NE(sent.find(told), std::string::npos);
  EXPECT_EQ(sent.find(kFirstLine), std::string::npos);
  EXPECT_EQ(t.machine.report().notices(),
            (std::vector<std::string>{
                "the wall cannot take an entry: temp.dat: access denied (error 5)"}));
}

TEST_F(WallDoorTest, StackedInputFillsTheFollowingLines) {
  AnswerMenus("w");
  t.caller.TypeWhenSent(kFirstLine, "a;b;c\rd\re;f;g\r");
  t.caller.TypeWhenSent(kSave, "y");
  AnswerMenus("q");
  EXPECT_EQ(Run(), 0);
  std::vector<wall::WallEntry> wall = ReadWall();
  ASSERT_EQ(wall.size(), 1u);
  EXPECT_EQ(wall[0].lines, (std::array<std::string, 5>{"a", "b", "c", "d", "e"}));
  // What is still stacked is the next line the session reads.
  EXPECT_EQ(t.door.keyInput.stackedInput, "f;g");
}

// The typed bytes, what the record must keep of them, and what the caller must see, including the
// bytes that rub characters out.
struct EntryLineCase {
  const char* name;
  std::string typed, stored, echo;
};

class EntryLineTest : public WallDoorTest, public ::testing::WithParamInterface<EntryLineCase> {};

TEST_P(EntryLineTest, LineInputStopsWhereAnEntryLineIsFull) {
  const EntryLineCase& c = GetParam();
  AnswerMenus("w");
  t.caller.TypeWhenSent(kFirstLine, c.typed + "\r\r\r\r\r");
  t.caller.TypeWhenSent(kSave, "Y");
  AnswerMenus("q");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadWall()[0].lines[0], c.stored);
  // The echo stands between the line's colour and its end: nothing more was shown.
  EXPECT_NE(t.TakeSent().find("m" + c.echo + "\r\n"), std::string::npos);
}

std::string Qing(int count) {  // 请, two bytes each
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xc7\xeb";
  return text;
}

// An entry line holds 80 bytes. Of 41 pairs, 40 fit. After one letter and 39 pairs, 79 bytes are
// used, so the next pair is refused whole and the last byte stays free. Rubbing out a pair takes
// both bytes and echoes two backspaces, two spaces and two backspaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryLineTest,
    ::testing::Values(
        EntryLineCase{"Pairs", Qing(41), Qing(40), Qing(40)},
        EntryLineCase{"PairStraddlingTheEnd", "a" + Qing(40), "a" + Qing(39), "a" + Qing(39)},
        EntryLineCase{"Ascii", std::string(90, 'x'), std::string(80, 'x'), std::string(80, 'x')},
        EntryLineCase{"DelOverAPair", "\xc4\xe3\xba\xc3\x7f", "\xc4\xe3",
                      "\xc4\xe3\xba\xc3\b\b  \b\b"},
        EntryLineCase{"BackspaceOverAPair", "\xd6\xd0\xce\xc4\bX", "\xd6\xd0X",
                      "\xd6\xd0\xce\xc4\b\b  \b\bX"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallDoorTest, MissingMenuWaitsForAKeyInsteadOfSpinning) {
  std::filesystem::remove("pinbod.ans");
  // The replies wait for the error line because the menu prompt may not come. The key h still has
  // to work, and the error must appear again after the about screen.
  t.caller.TypeWhenSent("File pinbod.ans missing - please inform sysop\r\n", "h");
  t.caller.TypeWhenSent(std::string(texts::kAboutStudio), " ");
  t.caller.TypeWhenSent("File pinbod.ans missing - please inform sysop\r\n", "q");
  EXPECT_EQ(Run(), 0);
}

TEST_F(WallDoorTest, AboutScreenLayout) {
  AnswerMenus("h");
  t.caller.TypeWhenSent(std::string(texts::kAboutStudio), " ");
  AnswerMenus("q");
  EXPECT_EQ(Run(), 0);
  std::string sent = t.TakeSent();
  EXPECT_NE(sent.find("\x1b[3;4f" + std::string(texts::kAboutTitle)), std::string::npos);
  EXPECT_NE(sent.find("\x1b[20;50f" + std::string(texts::kAboutStudio)), std::string::npos);
  // The two phrases of row 7 drawn again over themselves.
  std::string row7(texts::kAboutRow7);
  // The row starts at column 4, so a phrase drawn at column 41 is at offset 37 of the text, and
  // one at column 53 at offset 49. If the row is reworded, the two columns must move with the
  // phrases.
  EXPECT_EQ(row7.substr(41 - 4, texts::kAboutYourMessage.size()), texts::kAboutYourMessage);
  EXPECT_EQ(row7.substr(53 - 4, texts::kAboutSignature.size()), texts::kAboutSignature);
}

}  // namespace
