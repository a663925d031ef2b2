#include "door/session/display.h"

#include <gtest/gtest.h>

#include "door/fixed_texts/texts.h"
#include "door/session/terminal.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::ScratchDirectory;

const std::string kPrompt(texts::kPagePrompt);
// The choice prompt has a fixed place, row 19 and column 35, whether the file was empty or stopped
// after a page.
const std::string kChoose = "\x1b[19;35f" + std::string(texts::kChoosePrompt);
const std::string kWhite = "\x1b[1;37m";  // SetColor(15, 0) from the cache (7, 0)

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  // The search goes on one byte after the last hit, so overlapping hits count as well.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
    // Whatever connecting sent is dropped here, so a test sees only its own output.
    t.TakeSent();
  }
  ScratchDirectory dir;
  testing_support::TestDoor t;
};

TEST_F(DisplayTest, PagePromptAfterEvery23LineFeeds) {
  ScratchDirectory::Write("23.ans", Lines(23));
  door::DisplayFile(t.door, "23.ans");
  EXPECT_EQ(Count(t.TakeSent(), kPrompt), 0);

  ScratchDirectory::Write("24.ans", Lines(24));
  t.caller.TypeWhenSent(kPrompt, "c");
  door::DisplayFile(t.door, "24.ans");
  std::string sent = t.TakeSent();
  ASSERT_EQ(Count(sent, kPrompt), 1);
  // The prompt comes right before the 24th line and is backed over with 28 backspaces.
  size_t prompt = sent.find(kPrompt);
  EXPECT_EQ(sent.substr(prompt - 14, 14), "line 23\r\n\x1b[36m");
  std::string after = sent.substr(prompt + kPrompt.size());
  EXPECT_EQ(after.substr(0, 28), std::string(28, '\b'));
  EXPECT_NE(after.find("\x1b[37mline 24\r\n"), std::string::npos) << after;
}

TEST_F(DisplayTest, NonStopShowsTheRestWithoutPrompts) {
  ScratchDirectory::Write("long.ans", Lines(80));
  t.caller.TypeWhenSent(kPrompt, "n");
  door::DisplayFile(t.door, "long.ans");
  std::string sent = t.TakeSent();
  EXPECT_EQ(Count(sent, kPrompt), 1);
  EXPECT_NE(sent.find("line 80\r\n"), std::string::npos);
}

TEST_F(DisplayTest, StopEndsTheDisplayButTheMenuStillAsks) {
  ScratchDirectory::Write("long.ans", Lines(80));
  t.caller.TypeWhenSent(kPrompt, "s");
  t.caller.TypeWhenSent(std::string(texts::kChoosePrompt), "w");
  EXPECT_EQ(door::ShowMenu(t.door, "long.ans"), 'w');
  std::string sent = t.TakeSent();
  EXPECT_EQ(sent.find("line 24"), std::string::npos);
  EXPECT_NE(sent.find(kChoose), std::string::npos);
}

TEST_F(DisplayTest, EmptyFileShowsOnlyTheChoicePrompt) {
  ScratchDirectory::Write("empty.ans", "");
  t.caller.TypeWhenSent(std::string(texts::kChoosePrompt), "q");
  EXPECT_EQ(door::ShowMenu(t.door, "empty.ans"), 'q');
  // Colour 11 on black, the prompt, then back to the default foreground.
  EXPECT_EQ(t.TakeSent(), "\x1b[1;36m" + kChoose + "\x1b[0m");
}

TEST_F(DisplayTest, NothingAfterSubIsShown) {
  // The literal is split because a hex escape takes in every hex digit that follows: joined up,
  // the a and f of the next word would become part of it.
  ScratchDirectory::Write("sub.ans",
                          "before\x1a"
                          "after");
  door::DisplayFile(t.door, "sub.ans");
  EXPECT_EQ(t.TakeSent(), kWhite + "before" + "\x1b[36m\x1b[0m");
  EXPECT_EQ(t.ScreenText(1, 1, 11), "before     ");
}

TEST_F(DisplayTest, CtrlCAbortsAndDiscardsQueuedOutput) {
  ScratchDirectory::Write("long.ans", Lines(10));
  t.caller.TypeWhenSent("line 3\r\n", "\x03");
  EXPECT_EQ(door::ShowMenu(t.door, "long.ans"), std::nullopt);
  std::string sent = t.TakeSent();
  EXPECT_EQ(t.caller.purges, 1);
  // Output ends with the line that drew the key, plus one line end.
  EXPECT_TRUE(sent.ends_with("line 3\r\n\r\n")) << sent;
  EXPECT_EQ(sent.find(std::string(texts::kChoosePrompt)), std::string::npos);
  EXPECT_FALSE(t.door.localScreen.localAnsiOn);
}

// Keys already waiting when a line is due act before it: an abort behind other keys (the
// rest of a terminal's answer, a pause and the key that ends it) stops the display before
// its first line, and the other keys still wait for what follows.
TEST_F(DisplayTest, AnAbortWaitingBehindOtherKeysActsBeforeTheLine) {
  ScratchDirectory::Write("long.ans", Lines(10));
  const std::pair<std::string, std::string> cases[] = {
      {"\n\x03", "\r"},  // a lone LF reads as Enter
      {"ab\x0b", "ab"},
      {"\x13y\x03", ""}};
  for (const auto& [waiting, keptForLater] : cases) {
    door::SetColor(t.door, 7, 0);  // an abort leaves the display's white
    t.TakeSent();
    t.caller.Type(waiting);
    EXPECT_EQ(door::ShowMenu(t.door, "long.ans"), std::nullopt) << waiting;
    EXPECT_EQ(t.TakeSent(), kWhite + "\r\n") << waiting;
    std::string kept;
    while (!t.door.keyInput.typedAhead.empty()) kept += static_cast<char>(door::GetKey(t.door));
    EXPECT_EQ(kept, keptForLater) << waiting;
  }
}

// A line goes out at once: a key the caller types while it goes acts at its end.
TEST_F(DisplayTest, AKeyDuringALongLineActsAtItsEnd) {
  const std::string longLine = std::string(500, 'a') + "middle" + std::string(500, 'z') + "\r\n";
  ScratchDirectory::Write("long.ans", "first\r\n" + longLine + "never shown\r\n");
  t.caller.TypeWhenSent("middle", "\x0b");
  EXPECT_EQ(door::ShowMenu(t.door, "long.ans"), std::nullopt);
  std::string sent = t.TakeSent();
  EXPECT_EQ(t.caller.purges, 1);
  EXPECT_TRUE(sent.ends_with(longLine + "\r\n")) << sent.substr(sent.size() - 20);
  EXPECT_EQ(sent.find("never"), std::string::npos);
}

TEST_F(DisplayTest, SubInTheMiddleOfALineStillEndsTheDisplay) {
  const std::string beyondTheBuffer(40000, 'x');  // the reader's buffer holds 32 KiB
  const std::pair<std::string, std::string> cases[] = {
      {"line 1\r\nhalf\x1a of line 2\r\n", "line 1\r\nhalf"},
      {beyondTheBuffer + "\x1a" + "after\r\n", beyondTheBuffer},
  };
  for (const auto& [file, shown] : cases) {
    ScratchDirectory::Write("sub.ans", file);
    door::DisplayFile(t.door, "sub.ans");
    EXPECT_TRUE(t.TakeSent() == kWhite + shown + "\x1b[36m\x1b[0m") << shown.substr(0, 20);
  }
}

TEST_F(DisplayTest, CtrlSPausesUntilTheNextKey) {
  ScratchDirectory::Write("short.ans", Lines(5));
  t.caller.TypeWhenSent("line 2\r\n",
                        "\x13"
                        "x");
  door::DisplayFile(t.door, "short.ans");
  EXPECT_NE(t.TakeSent().find("line 5\r\n"), std::string::npos);
}

// Keys typed during a screen that the display does not act on answer what follows it:
// the menu's choice, then the next question, in the order typed.
TEST_F(DisplayTest, KeysTypedDuringTheScreenWaitForThePrompt) {
  ScratchDirectory::Write("menu.ans", Lines(5));
  t.caller.TypeWhenSent("line 1\r\n", "w");
  // The y ends the pause: the display's own key.
  t.caller.TypeWhenSent("line 3\r\n", "x\x13y");
  EXPECT_EQ(door::ShowMenu(t.door, "menu.ans"), 'w');
  std::string sent = t.TakeSent();
  EXPECT_NE(sent.find("line 5\r\n"), std::string::npos);
  EXPECT_NE(sent.find(kChoose), std::string::npos);
  EXPECT_EQ(door::GetKey(t.door), 'x');
  t.caller.Type("z");
  EXPECT_EQ(door::GetKey(t.door), 'z');
}

TEST_F(DisplayTest, MissingFileIsReportedToBothSides) {
  t.door.localScreen.localAnsiOn = false;
  EXPECT_EQ(door::ShowMenu(t.door, "gone.ans"), std::nullopt);
  const std::string line = "File gone.ans missing - please inform sysop";
  EXPECT_EQ(t.TakeSent(), line + "\r\n");
  EXPECT_EQ(t.ScreenText(1, 1, static_cast<int>(line.size())), line);
  EXPECT_FALSE(t.door.localScreen.localAnsiOn);
}

TEST_F(DisplayTest, TheLocalCopyGoesThroughTheAnsiInterpreter) {
  ScratchDirectory::Write("art.ans", "\x1b[2;5H\x1b[1;33mHi");
  door::DisplayFile(t.door, "art.ans");
  EXPECT_EQ(t.ScreenText(2, 5, 6), "Hi");
  // AttributeAt takes the column first, ScreenText the row first; both look at row 2, column 5
  // here. 0x0E is yellow on black, from bold with colour 33.
  EXPECT_EQ(t.AttributeAt(5, 2), 0x0E);
  EXPECT_FALSE(t.door.localScreen.localAnsiOn);
}

}  // namespace
