#include "door/session/sysop_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/fixed_texts/texts.h"
#include "door/session/status.h"
#include "door/session/terminal.h"
#include "tests/support/test_door.h"

namespace {

using door::SysopKeyTable;
using testing_support::TestDoor;

class SysopKeysTest : public ::testing::TestWithParam<SysopKeyTable> {
 protected:
  void SetUp() override {
    t.door.program.sysopKeyTable = GetParam();
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
    t.TakeSent();
  }
  door::SessionConfig& config() { return t.door.config; }
  // The session starts at the clock's time with `minutes` allowed.
  void StartNow(int minutes) {
    config().caller.minutesAllowed = static_cast<int16_t>(minutes);
    t.door.time.startHour = static_cast<uint16_t>(t.clock.now.hour);
    t.door.time.startMinute = static_cast<uint16_t>(t.clock.now.minute);
    t.door.time.startSecond = static_cast<uint16_t>(t.clock.now.second);
  }
  // Performs F`number`; returns what it leaves for the program.
  uint8_t Press(int number) {
    uint8_t key = static_cast<uint8_t>(58 + number);
    door::HandleSysopKey(t.door, key, number);
    return key;
  }
  // Runs `body` as the program; the status it ends with, -1 when `body` returned.
  int RunToEnd(const std::function<void()>& body) {
    bool returned = false;
    int status = t.machine.RunProgram([&] {
      body();
      returned = true;
    });
    return returned ? -1 : status;
  }

  TestDoor t;
};

using StandardKeysTest = SysopKeysTest;
using EmoticonKeysTest = SysopKeysTest;
INSTANTIATE_TEST_SUITE_P(BothTables, SysopKeysTest,
                         ::testing::Values(SysopKeyTable::Standard, SysopKeyTable::Emoticon));
INSTANTIATE_TEST_SUITE_P(PinbodAndPinview, StandardKeysTest,
                         ::testing::Values(SysopKeyTable::Standard));
INSTANTIATE_TEST_SUITE_P(Pinbodx, EmoticonKeysTest, ::testing::Values(SysopKeyTable::Emoticon));

TEST_P(SysopKeysTest, F10SaysGoodbyeAndEndsThroughTheExitChain) {
  bool exitWorkRan = false;
  t.machine.AddExitWork([&] { exitWorkRan = true; });
  t.PressFunctionKey(10);
  int64_t before = t.clock.milliseconds;
  EXPECT_EQ(RunToEnd([&] { door::GetKey(t.door); }), 0);
  EXPECT_TRUE(exitWorkRan);
  // Two empty lines, white on black, then the notice (the sysop stops this program and
  // returns to the BBS), and half a second for the caller to read it.
  EXPECT_EQ(t.TakeSent(), "\r\n\r\n\x1b[1;37m" + std::string(texts::kSysopAbort));
  EXPECT_GE(t.clock.milliseconds - before, 500);
  // The sysop reads the notice again once the screen is gone.
  EXPECT_EQ(t.machine.report().exitNote().how, "sysop abort");
  EXPECT_EQ(t.machine.report().exitNote().line, texts::kSysopAbort);
}

TEST_P(SysopKeysTest, F1ShowsTheSameKeyHelpInEveryProgram) {
  EXPECT_EQ(Press(1), 0);
  EXPECT_TRUE(t.door.statusLine.helpShown);
  EXPECT_EQ(t.ScreenText(25, 1, 4), " F1=");
  EXPECT_EQ(t.TakeSent(), "");
}

// Terminals send these for F1 and F10 (and a DOS-minded caller may send 0 and a scan
// code): from the caller they are ordinary bytes, never the sysop's keys.
TEST_P(SysopKeysTest, CallerSequencesNeverActAsSysopKeys) {
  const std::string sequences[] = {"\x1bOP", "\x1b[11~", "\x1b[21~", "\x1bOS", "\x1b[[A"};
  for (const std::string& sequence : sequences) {
    t.caller.Type(sequence);
    for (char expected : sequence) EXPECT_EQ(door::GetKey(t.door), static_cast<uint8_t>(expected));
  }
  // 0 then the scan codes of F1, F2, F4 and F10: the 0 is dropped, the rest are keys.
  t.caller.Type(std::string("\0;\0<\0>\0D", 8));
  for (char expected : std::string(";<>D")) EXPECT_EQ(door::GetKey(t.door), expected);
  // The sysop's own plain keys with those byte values are not function keys either.
  t.TypeLocal(";D");
  EXPECT_EQ(door::GetKey(t.door), ';');
  EXPECT_EQ(door::GetKey(t.door), 'D');

  EXPECT_FALSE(t.door.statusLine.helpShown);
  EXPECT_FALSE(t.door.sysopKeyState.inChat);
  EXPECT_EQ(t.door.time.timeAdjust, 0);
  EXPECT_TRUE(t.door.statusLine.countdownOn);
  EXPECT_EQ(t.TakeSent(), "");
}

TEST_P(StandardKeysTest, KeysWithoutAChatLeaveNothingForTheProgram) {
  struct Case {
    int number;
    const char* sent;
    int timeAdjust;
  } cases[] = {
      {3, ":-)\r\n", 0}, {5, "", 0}, {6, "", 0}, {7, "", 5}, {9, "", 5}, {8, "", 0}, {8, "", -5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Press(c.number), 0) << "F" << c.number;
    EXPECT_EQ(t.TakeSent(), c.sent) << "F" << c.number;
    EXPECT_EQ(t.door.time.timeAdjust, c.timeAdjust) << "F" << c.number;
  }
}

TEST_P(StandardKeysTest, F2ChatMakesGetKeyReturnCtrlC) {
  t.PressFunctionKey(2);
  t.TypeLocal("\x1b");
  EXPECT_EQ(door::GetKey(t.door), 3);
  EXPECT_FALSE(t.door.sysopKeyState.inChat);
}

TEST_P(StandardKeysTest, SecondF2DuringAChatIsIgnored) {
  t.PressFunctionKey(2);
  t.PressFunctionKey(2);
  t.TypeLocal("\x1b");
  t.TypeLocal("x");
  EXPECT_EQ(door::GetKey(t.door), 3);
  EXPECT_EQ(door::GetKey(t.door), 'x');
  std::string sent = t.TakeSent();
  EXPECT_EQ(sent.find(texts::kChatBanner), sent.rfind(texts::kChatBanner));
}

TEST_P(StandardKeysTest, F7AndF10WorkDuringAChat) {
  t.PressFunctionKey(2);
  t.PressFunctionKey(7);
  t.PressFunctionKey(10);
  EXPECT_EQ(RunToEnd([&] { door::GetKey(t.door); }), 0);
  EXPECT_EQ(t.door.time.timeAdjust, 5);
}

TEST_P(StandardKeysTest, F4HelpWindowLeavesTheScreenAsItWas) {
  for (int row = 1; row <= 24; ++row) {
    door::SetLocalForeground(t.door, row % 16);
    t.console().MoveCursor(1, row);
    t.console().Write("row " + std::to_string(row) + std::string(70, '.'));
  }
  door::UpdateStatusLine(t.door);
  t.console().MoveCursor(12, 9);
  auto before = t.machine.video().screen();
  t.PressFunctionKey(4);
  t.TypeLocal("a note\r");  // the sysop's line ends the window
  t.TypeLocal("x");
  EXPECT_EQ(door::GetKey(t.door), 'x');
  EXPECT_TRUE(t.machine.video().screen() == before);
  EXPECT_EQ(t.console().CursorColumn(), 12);
  EXPECT_EQ(t.console().CursorRow(), 9);
  EXPECT_EQ(t.console().windowLeft(), 1);
  EXPECT_EQ(t.console().windowBottom(), 24);
  EXPECT_EQ(t.TakeSent(), "");
}

TEST_P(StandardKeysTest, F4HelpWindowStaysWhenTheScreenCannotBeSaved) {
  pc::Registers graphics;
  graphics.ax = 0x0012;  // a graphics mode: no text screen to save
  t.machine.Interrupt(0x10, graphics);
  t.PressFunctionKey(4);
  t.TypeLocal("hello\r");
  t.TypeLocal("x");
  EXPECT_EQ(door::GetKey(t.door), 'x');
  EXPECT_EQ(t.ScreenText(7, 30, 38), "F3--- :-)");
  EXPECT_EQ(t.ScreenText(8, 30, 34), "hello");
}

TEST_P(EmoticonKeysTest, EmoticonsFollowOneAnotherFromTheTopLeftCorner) {
  t.console().MoveCursor(5, 3);
  EXPECT_EQ(Press(2), 0);
  // The caller's terminal puts the first one top left; the local one is at the cursor.
  EXPECT_EQ(t.TakeSent(), "\x1b[0;0f:-)");
  EXPECT_EQ(t.ScreenText(3, 5, 7), ":-)");
  EXPECT_EQ(t.door.sysopKeyState.emoticonColumn, 8);
  EXPECT_EQ(t.door.sysopKeyState.emoticonRow, 3);

  const char* emoticons[] = {":-(", ":-D", "^o^", ":-<", ":-I", "@%&$%&"};
  std::string expected;
  for (int number = 3; number <= 8; ++number) {
    EXPECT_EQ(Press(number), 0);
    expected += emoticons[number - 3];
  }
  std::string sent = t.TakeSent();
  EXPECT_EQ(sent.substr(0, 9), "\x1b[3;8f:-(");
  EXPECT_EQ(t.ScreenText(3, 5, 7 + static_cast<int>(expected.size())), ":-)" + expected);
  EXPECT_EQ(t.door.time.timeAdjust, 0);
  EXPECT_FALSE(t.door.sysopKeyState.inChat);
}

TEST_P(EmoticonKeysTest, F9SwitchesTheCountdownOffAndOn) {
  StartNow(30);
  door::UpdateStatusLine(t.door);
  EXPECT_EQ(t.ScreenText(25, 74, 78), "30:60");

  Press(9);
  EXPECT_FALSE(t.door.statusLine.countdownOn);
  t.clock.now.hour = 11;  // 10:30 to 11:00: the allowance is used up, but nothing counts it
  t.clock.now.minute = 0;
  door::UpdateStatusLine(t.door);
  EXPECT_EQ(t.ScreenText(25, 74, 78), "30:60");

  Press(9);
  EXPECT_TRUE(t.door.statusLine.countdownOn);
  EXPECT_EQ(RunToEnd([&] { door::UpdateStatusLine(t.door); }), 0);
}

TEST_P(EmoticonKeysTest, CountdownOffStillMeetsTheHardLimit) {
  StartNow(30);
  Press(9);
  t.clock.now = {2026, 12, 22, 12, 39, 59, 0};  // 129 minutes
  door::UpdateStatusLine(t.door);
  t.clock.now.minute = 40;  // 130 minutes: 100 past the allowance
  t.TakeSent();
  EXPECT_EQ(RunToEnd([&] { door::UpdateStatusLine(t.door); }), 0);
  EXPECT_EQ(t.TakeSent(), "\r\n");
}

}  // namespace

namespace {

// The keys at the head of the local keyboard's queue, F-keys as their numbers; what is
// left once the first other key stops the keys in passing.
std::vector<int> LeftInQueue(pc::Console& console) {
  std::vector<int> left;
  while (console.KeyPressed()) {
    uint8_t key = console.ReadKey();
    left.push_back(key == 0 ? console.ReadKey() - 58 : -key);
  }
  return left;
}

struct PassingCase {
  const char* name;
  bool lineTakesOutput;
  std::vector<int> pressed;  // F-key numbers
  int adjusted;              // timeAdjust afterwards
  std::string sent;
  std::vector<int> left;  // F-key numbers still queued
};

void ExpectInPassing(TestDoor& t, const PassingCase& c) {
  SCOPED_TRACE(c.name);
  t.door.time.timeAdjust = 0;
  for (int number : c.pressed) t.PressFunctionKey(number);
  door::ServeSysopKeysInPassing(t.door, c.lineTakesOutput);
  EXPECT_EQ(t.door.time.timeAdjust, c.adjusted);
  EXPECT_EQ(t.TakeSent(), c.sent);
  EXPECT_EQ(LeftInQueue(t.console()), c.left);
}

}  // namespace

// Outside the key wait the keys that need none act at once; what must send waits for a
// line that takes output, a chat for the key wait; the first key that waits holds back
// those behind it.
TEST_P(StandardKeysTest, KeysInPassingActUnlessTheyNeedTheLineOrTheKeyWait) {
  const PassingCase cases[] = {
      {"time keys with the line blocked", false, {7, 7, 8, 1}, 5, "", {}},
      {"F3 waits for the line, and F7 behind it", false, {3, 7}, 0, "", {3, 7}},
      {"F3 with a line that takes output", true, {3, 7}, 5, ":-)\r\n", {}},
      {"a chat waits for the key wait", true, {2, 7}, 0, "", {2, 7}},
  };
  for (const PassingCase& c : cases) ExpectInPassing(t, c);
}

TEST_P(EmoticonKeysTest, KeysInPassingActUnlessTheyNeedTheLine) {
  const PassingCase cases[] = {
      {"F9 with the line blocked", false, {9}, 0, "", {}},
      {"an emoticon waits for the line", false, {2, 9}, 0, "", {2, 9}},
      {"an emoticon with a line that takes output", true, {2}, 0, "\x1b[0;0f:-)", {}},
  };
  for (const PassingCase& c : cases) ExpectInPassing(t, c);
  EXPECT_FALSE(t.door.statusLine.countdownOn);
}

// F10 while the caller's line takes nothing: the farewell on the local screen only.
TEST_P(SysopKeysTest, F10InPassingWithTheLineBlockedEndsWithoutSending) {
  t.PressFunctionKey(10);
  EXPECT_EQ(RunToEnd([&] { door::ServeSysopKeysInPassing(t.door, false); }), 0);
  EXPECT_EQ(t.TakeSent(), "");
  EXPECT_EQ(t.machine.report().exitNote().how, "sysop abort");
  EXPECT_TRUE(t.ScreenShows(std::string(texts::kSysopAbort)));
}
