#include "door/session/chat.h"

#include <gtest/gtest.h>

#include <string>

#include "door/fixed_texts/texts.h"
#include "door/session/terminal.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::TestDoor;

const std::string kArrow(texts::kChatArrow);  // → in GB2312, A1 FA
constexpr uint8_t kSysopCyan = 0x0B;
constexpr uint8_t kCallerYellow = 0x0E;

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
    t.TakeSent();
  }
  // Two Enters from the sysop fill rows 20 and 21, so the chat goes on from row 2, which
  // stays on the screen after the chat has cleared rows 19-24.
  void MoveChatToRow2() { t.TypeLocal("\r\r"); }

  TestDoor t;
};

TEST_F(ChatTest, OpensWithBannerAndPromptAndClosesRows19To24) {
  for (int row = 1; row <= 24; ++row) {
    t.console().MoveCursor(1, row);
    t.console().Write("door text");
  }
  t.TypeLocal("\x1b");
  door::SysopChat(t.door);
  std::string sent = t.TakeSent();
  // Black on brown: the sysop has something to say to you; press ESC to leave.
  std::string opening = "\x1b[19;1f\x1b[30;43m" + std::string(texts::kChatBanner) + "\x1b[K" +
                        "\x1b[0m\x1b[20;1f\x1b[K\x1b[21;1f\x1b[K\x1b[22;1f\x1b[K\x1b[23;1f\x1b[K" +
                        "\x1b[24;1f\x1b[K\x1b[20;1f\xAF\x1b[1;36m";
  EXPECT_EQ(sent.substr(0, opening.size()), opening);
  // The sysop's ESC is echoed, then the colours go back and rows 19-24 are cleared.
  EXPECT_EQ(sent.substr(opening.size(), 5), "\x1b\x1b[0m");
  for (int row = 19; row <= 24; ++row) EXPECT_EQ(t.ScreenText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(t.ScreenText(18, 1, 9), "door text");
  EXPECT_EQ(t.door.colours.currentFore, 7);
  EXPECT_EQ(t.door.colours.currentBack, 0);
}

TEST_F(ChatTest, BothSidesSeeBothWordsInTheirColoursAndTheCallerMayEnd) {
  MoveChatToRow2();
  t.TypeLocal("hi ");
  t.caller.TypeWhenSent("hi ", "yo\x1b");
  door::SysopChat(t.door);

  EXPECT_EQ(t.ScreenText(2, 1, 10), kArrow + "\xAFhi yo\x1b ");
  for (int column = 4; column <= 6; ++column) EXPECT_EQ(t.AttributeAt(column, 2), kSysopCyan);
  for (int column = 7; column <= 9; ++column) EXPECT_EQ(t.AttributeAt(column, 2), kCallerYellow);
  std::string sent = t.TakeSent();
  EXPECT_NE(sent.find("\x1b[2;1f" + kArrow + "\xAFhi \x1b[33myo\x1b\x1b[0m"), std::string::npos)
      << sent;
  for (int row = 19; row <= 24; ++row) EXPECT_EQ(t.ScreenText(row), std::string(80, ' ')) << row;
}

TEST_F(ChatTest, SidesChangeColourOnlyWhenTheSpeakerChanges) {
  t.caller.Type("ab");
  t.caller.TypeWhenSent("ab", "");
  t.TypeLocal("cd\x1b");
  door::SysopChat(t.door);
  std::string sent = t.TakeSent();
  // Light cyan at the prompt, yellow for the caller's keys, light cyan again for the
  // sysop's: the caller's bytes come first when both are waiting.
  EXPECT_NE(sent.find("\xAF\x1b[1;36m\x1b[33mab\x1b[36mcd\x1b"), std::string::npos) << sent;
}

TEST_F(ChatTest, BackspaceErasesAChineseCharacterWhole) {
  MoveChatToRow2();
  t.TypeLocal("a\xd6\xd0\b\b\x1b");  // a中, two Backspaces
  door::SysopChat(t.door);
  EXPECT_EQ(t.ScreenText(2, 1, 7), kArrow + "\xAF\x1b   ");
  EXPECT_NE(t.TakeSent().find("a\xd6\xd0\b\b  \b\b\b \b\x1b"), std::string::npos);
}

TEST_F(ChatTest, BackspaceErasesOnBothSides) {
  MoveChatToRow2();
  t.TypeLocal("ab\b\x1b");
  door::SysopChat(t.door);
  EXPECT_EQ(t.ScreenText(2, 1, 7), kArrow +
                                       "\xAF"
                                       "a\x1b  ");
  EXPECT_NE(t.TakeSent().find("ab\b \b\x1b"), std::string::npos);
}

TEST_F(ChatTest, WordPastColumn75MovesToTheNewLine) {
  // From column 2 of row 20: 68 x, a blank, then "words" runs past column 75.
  t.TypeLocal(std::string(68, 'x') + " words\x1b");
  door::SysopChat(t.door);
  std::string sent = t.TakeSent();
  std::string erase;
  for (int i = 0; i < 5; ++i) erase += "\b \b";
  EXPECT_NE(sent.find(" words" + erase +
                      "\x1b[2;1f\x1b[K\x1b[3;1f\x1b[K\x1b[4;1f\x1b[K\x1b[5;1f\x1b[K\x1b[6;1f\x1b[K"
                      "\x1b[7;1f\x1b[K\x1b[8;1f\x1b[K\x1b[9;1f\x1b[K\x1b[10;1f\x1b[K\x1b[2;1f" +
                      kArrow + "words\x1b"),
            std::string::npos)
      << sent;
  EXPECT_EQ(t.ScreenText(2, 1, 9), kArrow + "words\x1b ");
}

TEST_F(ChatTest, MovedWordStartsALineWithoutABlank) {
  MoveChatToRow2();
  // Row 2 starts with the arrow and the prompt, so typing begins at column 4: 70 a, a
  // blank at column 74, and b at column 75 moves to row 3. The c typed after it run past
  // column 75 once more: a plain new line now, with nothing erased or repeated.
  t.TypeLocal(std::string(70, 'a') + " b" + std::string(80, 'c') + "\x1b");
  door::SysopChat(t.door);
  EXPECT_EQ(t.ScreenText(2, 72, 76), "aa   ");
  EXPECT_EQ(t.ScreenText(3, 1, 3), "bcc");
  EXPECT_EQ(t.ScreenText(3, 75, 76), "c ");
  EXPECT_EQ(t.ScreenText(4, 1, 7), "cccccc\x1b");
  std::string sent = t.TakeSent();
  EXPECT_EQ(sent.find("\b \b"), sent.rfind("\b \b")) << "only the first wrap erases";
}

TEST_F(ChatTest, LocalScreenOffStillEndsTheWrap) {
  t.door.config.switches.localScreenOff = true;
  t.TypeLocal(std::string(10, 'x') + " " + std::string(80, 'y') + "\x1b");
  door::SysopChat(t.door);
  EXPECT_NE(t.TakeSent().find("\x1b\x1b[0m"), std::string::npos);
}

}  // namespace
