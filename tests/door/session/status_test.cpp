#include "door/session/status.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/session/terminal.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::TestDoor;

// What the door's countdown column shows, without the blanks after it.
std::string Trimmed(std::string text) {
  // With blanks only, find_last_not_of gives npos; adding 1 wraps to 0, so the whole text is
  // erased and the result is empty.
  return text.erase(text.find_last_not_of(' ') + 1);
}

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.console().SetWindow(1, 1, 80, 24);
    config().caller.userFirstName = "JOHN";
    config().caller.userLastName = "SMITH";
    config().switches.nodeNumber = 3;
    config().caller.minutesAllowed = 30;
    At(10, 30, 0);
    t.door.time.startHour = 10;
    t.door.time.startMinute = 30;
    t.door.time.startSecond = 0;
  }
  door::SessionConfig& config() { return t.door.config; }
  void At(int hour, int minute, int second) {
    t.clock.now.hour = hour;
    t.clock.now.minute = minute;
    t.clock.now.second = second;
  }
  std::string Countdown() { return Trimmed(t.ScreenText(25, 74, 80)); }
  void Refresh() { door::UpdateStatusLine(t.door); }
  // A key wait in which the sysop presses F`number` before typing x.
  void PressDuringWait(int number) {
    t.PressFunctionKey(number);
    t.TypeLocal("x");
    EXPECT_EQ(door::GetKey(t.door), 'x');
  }
  // The program must end from inside `body`, through the exit chain, with status 0.
  void ExpectEndsThroughExitChain(const std::function<void()>& body) {
    bool exitWorkRan = false, bodyReturned = false;
    int status = t.machine.RunProgram([&] {
      t.machine.AddExitWork([&] { exitWorkRan = true; });
      body();
      bodyReturned = true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(exitWorkRan);
    EXPECT_FALSE(bodyReturned);
  }

  TestDoor t;
};

// A time of day earlier than the start counts as the next day: 0:05:30 after 23:50:00 gives 15
// minutes 30 seconds. Seconds and minutes borrow as well: 11:00:05 less 10:59:55 is 10 seconds.
TEST(ElapsedTime, CountsFromTheStartAndPassesMidnightOnce) {
  struct Case {
    door::HoursMinutesSeconds now, start, elapsed;
  } cases[] = {
      {{10, 32, 15}, {10, 30, 0}, {0, 2, 15}}, {{12, 8, 0}, {10, 30, 0}, {1, 38, 0}},
      {{10, 30, 0}, {10, 30, 0}, {0, 0, 0}},   {{11, 0, 5}, {10, 59, 55}, {0, 0, 10}},
      {{0, 5, 30}, {23, 50, 0}, {0, 15, 30}},  {{1, 0, 0}, {22, 30, 45}, {2, 29, 15}},
  };
  for (const Case& c : cases) {
    door::HoursMinutesSeconds e = door::ElapsedTime(c.now, c.start);
    EXPECT_EQ(e.hours, c.elapsed.hours) << c.now.hours << ":" << c.now.minutes;
    EXPECT_EQ(e.minutes, c.elapsed.minutes) << c.now.hours << ":" << c.now.minutes;
    EXPECT_EQ(e.seconds, c.elapsed.seconds) << c.now.hours << ":" << c.now.minutes;
  }
}

TEST_F(StatusTest, DrawsNameTitleAndCountdownLocallyOnly) {
  t.ConnectCaller();
  t.TakeSent();
  // Cursor and colours get values that drawing the row would not leave behind, so a missing
  // restore shows in the checks below.
  t.console().MoveCursor(5, 7);
  t.console().SetTextAttribute(0x8C);  // blinking light red, as an ANSI screen may leave it
  t.door.colours.localFore = 12;
  Refresh();
  EXPECT_EQ(t.ScreenText(25, 1, 11), "JOHN SMITH ");
  // A 40-byte title and a one-digit node take columns 16-64.
  EXPECT_EQ(t.ScreenText(25, 15, 65), " Kelmora_Works BBS test title Ko Varnedin - Node 3 ");
  EXPECT_EQ(Countdown(), "30:60");
  for (int column : {1, 40, 74, 80}) EXPECT_EQ(t.AttributeAt(column, 25), 0x17) << column;
  EXPECT_EQ(t.TakeSent(), "");
  // The door's window, cursor and colours are as they were.
  EXPECT_EQ(t.console().windowBottom(), 24);
  EXPECT_EQ(t.console().CursorColumn(), 5);
  EXPECT_EQ(t.console().CursorRow(), 7);
  EXPECT_EQ(t.console().textAttribute(), 0x8C);
  EXPECT_EQ(t.door.colours.localFore, 12);
  EXPECT_TRUE(t.machine.video().cursorVisible());
  EXPECT_FALSE(t.door.statusLine.statusDirty);
}

TEST_F(StatusTest, CursorStaysHiddenWithTheLocalScreenOff) {
  config().switches.localScreenOff = true;
  Refresh();
  EXPECT_EQ(Countdown(), "30:60");
  EXPECT_FALSE(t.machine.video().cursorVisible());
}

// Minutes are the allowance less the whole minutes elapsed, seconds are 60 less the elapsed
// seconds: 10:32:15 gives 30 - 2 and 60 - 15, so 28:45. The reading is thus a minute more than
// what remains, and 1:01 means one second to go.
TEST_F(StatusTest, CountdownReadsMinutesLeftAndSecondsFrom60Down) {
  struct Reading {
    int hour, minute, second;
    const char* shown;
  } readings[] = {
      {10, 30, 0, "30:60"}, {10, 32, 15, "28:45"}, {10, 39, 51, "21:09"},
      {10, 59, 30, "1:30"}, {10, 59, 59, "1:01"},
  };
  for (const Reading& r : readings) {
    At(r.hour, r.minute, r.second);
    Refresh();
    EXPECT_EQ(Countdown(), r.shown) << r.hour << ":" << r.minute << ":" << r.second;
  }
  // The reading would be 0:60: the session ends at once, with no message.
  t.ConnectCaller();
  t.TakeSent();
  At(11, 0, 0);
  ExpectEndsThroughExitChain([&] { Refresh(); });
  EXPECT_EQ(t.TakeSent(), "");
  // The session ended before a redraw, so the last reading from the loop is still on the screen.
  EXPECT_EQ(Countdown(), "1:01");
}

TEST_F(StatusTest, CountdownIsRedrawnOnlyWhenItsSecondsChange) {
  At(10, 32, 15);
  Refresh();
  // PutCell counts from 0, so this is row 25, column 74, the countdown's first cell. The mark
  // survives a refresh in the same second and is overwritten in the next.
  t.machine.video().PutCell(24, 73, '#', 0x17);
  Refresh();
  EXPECT_EQ(t.ScreenText(25, 74, 74), "#");
  At(10, 32, 16);
  Refresh();
  EXPECT_EQ(Countdown(), "28:44");
}

TEST_F(StatusTest, NoMinutesAllowedEndsAtTheFirstRefresh) {
  config().caller.minutesAllowed = 0;
  ExpectEndsThroughExitChain([&] { Refresh(); });
  // Nothing on the screen; the sysop reads why once it is gone.
  EXPECT_EQ(t.machine.report().exitNote().how, "time up");
  EXPECT_EQ(t.machine.report().exitNote().line,
            "Time up: the caller's time ran out (the countdown reached 0).");
}

TEST_F(StatusTest, KeyWaitEndsTheSessionWhenTheTimeRunsOutOverMidnight) {
  // Started 55 seconds before 23:59:58 with one minute: 5 seconds to go, past midnight.
  config().caller.minutesAllowed = 1;
  t.door.time.startHour = 23;
  t.door.time.startMinute = 59;
  t.door.time.startSecond = 3;
  At(23, 59, 58);
  t.clock.calendarRuns = true;
  ExpectEndsThroughExitChain([&] { door::GetKey(t.door); });
  EXPECT_EQ(t.clock.now.day, 23);
  EXPECT_EQ(t.clock.now.hour, 0);
  EXPECT_EQ(t.clock.now.minute, 0);
  EXPECT_EQ(t.clock.now.second, 3);
  EXPECT_EQ(Countdown(), "1:01");
}

TEST_F(StatusTest, NegativeReadingRunsOnToTheHardLimit) {
  config().caller.minutesAllowed = 3;
  t.ConnectCaller();
  PressDuringWait(8);
  EXPECT_EQ(Countdown(), "-2:60");
  At(12, 7, 59);  // 97 minutes 59 seconds after start-up
  Refresh();
  EXPECT_EQ(Countdown(), "-99:01");
  t.TakeSent();
  At(12, 8, 0);  // 98 minutes: the hard limit
  ExpectEndsThroughExitChain([&] { Refresh(); });
  EXPECT_EQ(t.TakeSent(), "\r\n");
  EXPECT_TRUE(t.machine.video().cursorVisible());
  EXPECT_EQ(t.console().windowBottom(), 24);
  EXPECT_EQ(t.machine.report().exitNote().how, "time up");
  EXPECT_EQ(t.machine.report().exitNote().line,
            "Time up: 100 minutes past the end of the caller's time (the hard limit).");
}

TEST_F(StatusTest, F7InTheLastMinuteKeepsTheSessionAlive) {
  At(10, 59, 30);
  Refresh();
  EXPECT_EQ(Countdown(), "1:30");
  At(10, 59, 31);
  // F7 adds its 5 minutes before the reading gets to 0: 30 - 29 + 5 is 6, and 60 - 31 is 29. The
  // end moves from 11:00:00 to 11:05:00.
  PressDuringWait(7);
  EXPECT_EQ(Countdown(), "6:29");
  At(11, 0, 0);
  Refresh();
  EXPECT_EQ(Countdown(), "5:60");
  At(11, 5, 0);
  ExpectEndsThroughExitChain([&] { Refresh(); });
}

TEST_F(StatusTest, StatusOffDrawsNothingAndEnforcesNoLimit) {
  config().control.statusLineOn = false;
  config().caller.minutesAllowed = 0;
  At(14, 0, 0);
  t.TypeLocal("x");
  EXPECT_EQ(door::GetKey(t.door), 'x');
  EXPECT_EQ(t.ScreenText(25), std::string(80, ' '));
}

TEST_F(StatusTest, CountdownKeepsCountingPastMidnight) {
  t.door.time.startHour = 23;
  t.door.time.startMinute = 50;
  At(0, 5, 30);
  Refresh();
  EXPECT_EQ(Countdown(), "15:30");
}

TEST_F(StatusTest, LongAllowanceFillsTheLastColumnWithoutScrolling) {
  config().caller.minutesAllowed = 1500;
  t.console().Write("top row");
  Refresh();
  EXPECT_EQ(t.ScreenText(25, 74, 80), "1500:60");
  EXPECT_EQ(t.ScreenText(1, 1, 7), "top row");
  EXPECT_EQ(t.ScreenText(25, 1, 5), "JOHN ");
}

TEST_F(StatusTest, F1TogglesBetweenKeyHelpAndName) {
  Refresh();
  PressDuringWait(1);
  // " F1=帮助切换 │ F2=交谈 │ F7=+5分钟 │ F8=-5分钟 │ F10=退出 │" in GB2312, │ as 0xB3.
  EXPECT_EQ(t.ScreenText(25, 1, 60),
            " F1=\xB0\xEF\xD6\xFA\xC7\xD0\xBB\xBB \xB3 F2=\xBD\xBB\xCC\xB8 \xB3"
            " F7=+5\xB7\xD6\xD6\xD3 \xB3 F8=-5\xB7\xD6\xD6\xD3 \xB3 F10=\xCD\xCB\xB3\xF6 \xB3 ");
  // Each Chinese character takes two bytes and so two columns: four of them after " F1=" fill
  // columns 5-12, a blank follows, and the first bar lands in 14.
  for (int column : {14, 24, 36, 48, 59}) EXPECT_EQ(t.ScreenText(25, column, column), "\xB3");
  EXPECT_TRUE(t.door.statusLine.helpShown);
  EXPECT_EQ(Countdown(), "30:60");  // drawn again at once after the help cleared the row

  PressDuringWait(1);
  EXPECT_FALSE(t.door.statusLine.helpShown);
  EXPECT_EQ(t.ScreenText(25, 1, 11), "JOHN SMITH ");
  EXPECT_EQ(Countdown(), "30:60");
}

// Looks at the countdown at moments the door happened to look (a stall or a stop in
// between), with the sysop's changes between them: whether a look ends the session.
TEST_F(StatusTest, ACountdownThatTimeTookPast0UnseenStillEndsTheSession) {
  enum Act { Look, F7, F8, CountdownOff, CountdownOn };
  struct Step {
    int minute, second;  // after 10:30:00, the start
    Act act;
  };
  struct Case {
    const char* name;
    int allowed;
    std::vector<Step> steps;  // every look but the last goes on
    bool lastLookEnds;
  };
  const Case cases[] = {
      {"stalled across the last minute", 3, {{31, 30, Look}, {35, 10, Look}}, true},
      {"stalled from the first look on", 3, {{30, 0, Look}, {40, 0, Look}}, true},
      {"F7 then stalled past the new end", 3, {{32, 30, Look}, {32, 31, F7}, {40, 0, Look}}, true},
      {"F8 took it below 0",
       3,
       {{30, 10, Look}, {30, 11, F8}, {30, 12, Look}, {40, 0, Look}},
       false},
      {"F8 below 0 during the stall", 3, {{31, 0, Look}, {32, 0, F8}, {36, 0, Look}}, false},
      {"below 0 from the start", -2, {{30, 0, Look}, {35, 0, Look}}, false},
      {"switched off across 0",
       3,
       {{31, 0, Look}, {31, 1, CountdownOff}, {34, 0, Look}, {34, 1, CountdownOn}, {35, 0, Look}},
       false},
      {"stalled but still above 0", 3, {{30, 0, Look}, {32, 59, Look}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.door.time = door::SessionTime{};
    t.door.time.startHour = 10;
    t.door.time.startMinute = 30;
    t.door.statusLine = door::StatusLine{};
    config().caller.minutesAllowed = static_cast<int16_t>(c.allowed);
    for (size_t i = 0; i + 1 < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      At(10, step.minute, step.second);
      switch (step.act) {
        case Look:
          Refresh();
          break;
        case F7:
          t.door.time.timeAdjust = static_cast<int16_t>(t.door.time.timeAdjust + 5);
          break;
        case F8:
          t.door.time.timeAdjust = static_cast<int16_t>(t.door.time.timeAdjust - 5);
          break;
        case CountdownOff:
        case CountdownOn:
          t.door.statusLine.countdownOn = step.act == CountdownOn;
          break;
      }
    }
    At(10, c.steps.back().minute, c.steps.back().second);
    bool ended = true;
    int status = t.machine.RunProgram([&] {
      Refresh();
      ended = false;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ended, c.lastLookEnds);
    if (c.lastLookEnds) {
      EXPECT_EQ(t.machine.report().exitNote().line,
                "Time up: the caller's time ran out while the door was held up (the countdown "
                "passed 0).");
    }
  }
}

// While the caller's line takes nothing, the limit is kept without a byte to either side.
TEST_F(StatusTest, TheLimitWithoutOutputEndsSilently) {
  t.ConnectCaller();
  struct Case {
    const char* name;
    int hour, minute, second;  // started 10:30:00 with 30 minutes
    bool ends;
  };
  const Case cases[] = {
      {"time left", 10, 59, 59, false},
      {"the countdown at 0", 11, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.door.statusLine = door::StatusLine{};
    At(c.hour, c.minute, c.second);
    t.TakeSent();
    std::string before = t.ScreenText(25);
    bool ended = true;
    t.machine.RunProgram([&] {
      door::EnforceTimeLimit(t.door);
      ended = false;
    });
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(t.TakeSent(), "");
    EXPECT_EQ(t.ScreenText(25), before);
  }
  At(12, 40, 0);  // 100 minutes past the end: the hard limit, with no empty line
  ExpectEndsThroughExitChain([&] { door::EnforceTimeLimit(t.door); });
  EXPECT_EQ(t.TakeSent(), "");
}

TEST_F(StatusTest, MinutesLeftIncludesTheAdjustmentAndTheMargin) {
  t.door.time.timeAdjust = -5;
  // The 59 seconds do not count: 15 whole minutes have passed, so the result is 110. With the
  // margin of 100 added, 0 here matches a countdown of -100 minutes, the hard limit.
  At(10, 45, 59);
  EXPECT_EQ(door::MinutesLeft(t.door), 30 - 15 - 5 + 100);
}

}  // namespace
