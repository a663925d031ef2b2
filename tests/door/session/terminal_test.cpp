#include "door/session/terminal.h"

#include <gtest/gtest.h>

#include "tests/support/test_door.h"

namespace {

using testing_support::TestDoor;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
    t.TakeSent();
  }
  door::SessionConfig& config() { return t.door.config; }
  // Changes the cache and sends nothing, so the next colour call works out its codes as if the
  // caller already had these colours.
  void SetCache(int fore, int back) {
    t.door.colours.currentFore = static_cast<uint8_t>(fore);
    t.door.colours.currentBack = static_cast<uint8_t>(back);
  }

  TestDoor t;
};

enum class Call { Foreground, Background, Both };

// For the single calls `a` is the new foreground or background; `b` counts for Both alone.
struct ColourCase {
  int fore, back;  // cache before
  Call call;
  int a, b;
  const char* sent;
};

TEST_F(TerminalTest, ColourChangesSendTheShortestSgr) {
  // In a foreground, 8 adds bright and 16 adds blinking. The codes swap red and blue: blue 1
  // becomes 34 or 44, red 4 becomes 31 or 41. Bright or blinking is dropped through a reset, which
  // also loses the background, so going from 15 on 4 to 2 sends 0;32;41 to put it back.
  const ColourCase cases[] = {
      {7, 0, Call::Foreground, 11, 0, "\x1b[1;36m"},
      {11, 0, Call::Both, 14, 1, "\x1b[33;44m"},
      {14, 1, Call::Both, 7, 0, "\x1b[0m"},
      {15, 0, Call::Foreground, 2, 0, "\x1b[0;32m"},
      {15, 4, Call::Foreground, 2, 0, "\x1b[0;32;41m"},
      {7, 0, Call::Foreground, 24, 0, "\x1b[1;5;30m"},
      {20, 0, Call::Foreground, 28, 0, "\x1b[1;31m"},
      {15, 0, Call::Both, 2, 4, "\x1b[0;32;41m"},
      {15, 4, Call::Both, 2, 0, "\x1b[0;32m"},
      {7, 0, Call::Background, 1, 0, "\x1b[44m"},
      {15, 1, Call::Background, 0, 0, "\x1b[40m"},
      {7, 1, Call::Background, 0, 0, "\x1b[0m"},
      // A foreground of 7 on black is always a plain reset, whatever came before.
      {28, 0, Call::Foreground, 7, 0, "\x1b[0m"},
      {13, 0, Call::Foreground, 7, 0, "\x1b[0m"},
      // Blinking and bright blinking from each other.
      {16, 0, Call::Foreground, 9, 0, "\x1b[0;1;34m"},
      {24, 2, Call::Foreground, 16, 0, "\x1b[0;5;30;42m"},
  };
  for (const ColourCase& c : cases) {
    SetCache(c.fore, c.back);
    if (c.call == Call::Foreground) door::SetForeground(t.door, c.a);
    // Returning to a black background is a plain reset from 7, but from 15 it is 40, because a
    // reset would also drop the bright foreground.
    if (c.call == Call::Background) door::SetBackground(t.door, c.a);
    if (c.call == Call::Both) door::SetColor(t.door, c.a, c.b);
    EXPECT_EQ(t.TakeSent(), c.sent) << "cache (" << c.fore << "," << c.back << ") call " << c.a;
  }
}

TEST_F(TerminalTest, ColourCacheSkipsUnchangedAndOutOfRangeColours) {
  door::SetColor(t.door, 14, 1);
  t.TakeSent();
  // An ANSI text sent in between does not update the cache.
  door::Print(t.door, "\x1b[0m");
  t.TakeSent();
  // The caller's colours were just reset, but the cache still says 14 on 1, so nothing goes out.
  // Code that prints its own colour sequences cannot count on a repeated SetColor to bring the
  // colours back.
  door::SetColor(t.door, 14, 1);
  door::SetForeground(t.door, 32);
  door::SetBackground(t.door, 8);
  // 3 would be valid alone, but with 9 as the background the whole pair is refused and the
  // foreground stays 14.
  door::SetColor(t.door, 3, 9);
  EXPECT_EQ(t.TakeSent(), "");
  EXPECT_EQ(t.door.colours.currentFore, 14);
  EXPECT_EQ(t.door.colours.currentBack, 1);
}

TEST_F(TerminalTest, LocalColoursFollowUnlessMono) {
  door::SetColor(t.door, 14, 1);
  t.TakeSent();
  EXPECT_EQ(t.console().textAttribute(), 0x1E);
  door::SetForeground(t.door, 28);  // bright red, blinking
  EXPECT_EQ(t.console().textAttribute(), 0x9C);

  config().control.localColour = false;
  door::SetColor(t.door, 2, 4);
  EXPECT_EQ(t.console().textAttribute(), 0x9C);
  EXPECT_EQ(t.TakeSent(), "\x1b[5;31m\x1b[0;32;41m");
  EXPECT_EQ(t.door.colours.localFore, 2);
  EXPECT_EQ(t.door.colours.localBack, 4);
}

TEST_F(TerminalTest, LocalSessionSendsNothingButKeepsTheCache) {
  config().caller.localOnly = true;
  door::SetColor(t.door, 11, 1);
  door::PrintAt(t.door, 3, 5, "hi");
  door::ClearScreen(t.door);
  EXPECT_EQ(t.TakeSent(), "");
  EXPECT_EQ(t.door.colours.currentFore, 11);
  EXPECT_EQ(t.console().textAttribute(), 0x1B);
}

TEST_F(TerminalTest, OutputReachesBothSides) {
  door::MoveCursor(t.door, 1, 24);
  EXPECT_EQ(t.TakeSent(), "\x1b[24;1f");
  door::PrintAt(t.door, 10, 3, "abc");
  door::PrintLine(t.door, "de");
  door::ClearToEndOfLine(t.door);
  door::ClearScreen(t.door);
  // The clear homes the cursor on every terminal, as it does on a DOS one.
  EXPECT_EQ(t.TakeSent(), "\x1b[3;10fabcde\r\n\x1b[K\x1b[2J\x1b[H");
}

TEST_F(TerminalTest, PrintDrawsOnTheLocalScreen) {
  door::PrintAt(t.door, 10, 3, "abc");
  door::PrintLine(t.door, "de");
  EXPECT_EQ(t.ScreenText(3, 10, 14), "abcde");
  EXPECT_EQ(t.console().CursorColumn(), 1);
  EXPECT_EQ(t.console().CursorRow(), 4);
}

TEST_F(TerminalTest, SwitchedOffLocalScreenOnlyMovesTheCursor) {
  config().switches.localScreenOff = true;
  door::MoveCursor(t.door, 5, 2);
  door::Print(t.door, "abc");
  EXPECT_EQ(t.ScreenText(2, 5, 7), "   ");
  EXPECT_EQ(t.console().CursorColumn(), 8);
  EXPECT_EQ(t.TakeSent(), "\x1b[2;5fabc");

  t.console().Write("xyz");
  door::MoveCursor(t.door, 1, 2);
  door::ClearToEndOfLine(t.door);
  EXPECT_EQ(t.ScreenText(2, 8, 10), "   ");
}

TEST_F(TerminalTest, SwitchedOffLocalScreenShowsTheNotice) {
  config().switches.localScreenOff = true;
  door::ClearScreen(t.door);
  std::string title(testing_support::kTestProgram.title);
  EXPECT_EQ(t.ScreenText(10, 20, 19 + static_cast<int>(title.size())), title);
  EXPECT_EQ(t.ScreenText(12, 26, 54), "Local screen mode turned off.");
  EXPECT_EQ(t.AttributeAt(1, 1), 0x17);  // status colours
}

TEST_F(TerminalTest, NumberToText) {
  EXPECT_EQ(door::NumberToText(0), "0");
  EXPECT_EQ(door::NumberToText(-32768), "-32768");
  EXPECT_EQ(door::NumberToText(2147483647), "2147483647");
}

TEST_F(TerminalTest, GetKeyNeverReturnsNullCtrlAOrCtrlN) {
  t.caller.Type(
      std::string("\0\x01\x0e"
                  "A",
                  4));
  EXPECT_EQ(door::GetKey(t.door), 'A');
  EXPECT_TRUE(t.door.keyInput.lastKeyRemote);
}

TEST_F(TerminalTest, CallerKeyComesBeforeALocalKeyOfTheSamePass) {
  t.caller.Type("c");
  t.TypeLocal("l");
  EXPECT_TRUE(door::KeyWaiting(t.door));
  EXPECT_EQ(door::GetKey(t.door), 'c');
  EXPECT_EQ(door::GetKey(t.door), 'l');
  EXPECT_FALSE(t.door.keyInput.lastKeyRemote);
  EXPECT_FALSE(door::KeyWaiting(t.door));
}

TEST_F(TerminalTest, FunctionKeysDoNotEndTheWait) {
  t.PressFunctionKey(1);
  t.console().PushKey(host::KeyStroke{0, 72});  // cursor up: ignored
  t.TypeLocal("x");
  EXPECT_EQ(door::GetKey(t.door), 'x');
}

TEST_F(TerminalTest, KeysComeAsTypedButEnterIsOneCarriageReturn) {
  // A lone LF, a CR, a CR LF: three Enters.
  t.caller.Type("\x02\x08\x09\x0a\x0d\x0d\x0a\x1b\x7f\xb0");
  std::string keys;
  for (int i = 0; i < 8; ++i) keys += static_cast<char>(door::GetKey(t.door));
  // A caller's DEL is the Backspace key of today's terminals.
  EXPECT_EQ(keys, "\x02\x08\x09\x0d\x0d\x0d\x1b\x08");
  EXPECT_EQ(door::GetKey(t.door), 0xb0);
  EXPECT_FALSE(door::KeyWaiting(t.door));
}

TEST_F(TerminalTest, IdleWaitGivesTheTimeSliceBack) {
  config().caller.localOnly = true;
  t.clock.waitLimit = 50;
  // No key ever comes: the wait sleeps every hundredth pass until the test gives up.
  EXPECT_THROW(door::GetKey(t.door), std::runtime_error);
  EXPECT_EQ(t.clock.waits, 51);
}

TEST_F(TerminalTest, CarrierLossEndsTheProgram) {
  t.caller.carrier = false;
  int status = t.machine.RunProgram([&] { door::GetKey(t.door); });
  EXPECT_EQ(status, 0);
  // The notice appears on the local screen alone; with the carrier gone there is no caller to send
  // it to.
  EXPECT_EQ(t.ScreenText(2, 1, 34), "Carrier Dropped, returning to BBS.");
  EXPECT_EQ(t.TakeSent(), "");
}

TEST_F(TerminalTest, ReadLineEchoesAndEdits) {
  // Two backspaces remove b and a, each echoed as back, blank, back; the third finds an empty line
  // and echoes nothing. The literal is split because c would count as a hex digit of \x08.
  t.caller.Type(
      "ab\x08\x08\x08"
      "cd\r");
  EXPECT_EQ(door::ReadLine(t.door), "cd");
  EXPECT_EQ(t.TakeSent(), "ab\b \b\b \bcd\r\n");
}

TEST_F(TerminalTest, ReadLineKeepsAtMost255Bytes) {
  // The last 45 of the 300 bytes are dropped, but the carriage return still ends the line.
  t.caller.Type(std::string(300, 'x') + "\r");
  EXPECT_EQ(door::ReadLine(t.door), std::string(255, 'x'));
  // What is not kept is not echoed either.
  EXPECT_EQ(t.TakeSent(), std::string(255, 'x') + "\r\n");
}

TEST_F(TerminalTest, ReadLineHandsOutStackedCommands) {
  // The first call returns R and keeps the rest. The next two calls take 3 and Y from it with no
  // more typing, and each echoes its command with a line end.
  t.caller.Type("R;3;Y\r");
  EXPECT_EQ(door::ReadLine(t.door), "R");
  EXPECT_EQ(door::ReadLine(t.door), "3");
  EXPECT_EQ(door::ReadLine(t.door), "Y");
  EXPECT_EQ(t.TakeSent(), "R;3;Y\r\n3\r\nY\r\n");
  // With the stack used up, ReadLine goes back to reading the caller's keys.
  t.caller.Type("z\r");
  EXPECT_EQ(door::ReadLine(t.door), "z");
}

TEST_F(TerminalTest, ReadLineStackingEdgeCases) {
  struct Case {
    std::string typed;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"A;\r", {"A"}},
      {";\r", {""}},
      // The empty command between the two ';' reads a fresh line; B stays stacked.
      {"A;;B\rC\r", {"A", "C", "B"}},
  };
  for (const Case& c : cases) {
    TestDoor fresh;
    fresh.ConnectCaller();
    fresh.caller.Type(c.typed);
    for (const std::string& expected : c.lines)
      EXPECT_EQ(door::ReadLine(fresh.door), expected) << c.typed;
    EXPECT_EQ(fresh.door.keyInput.stackedInput, "") << c.typed;
  }
}

}  // namespace
