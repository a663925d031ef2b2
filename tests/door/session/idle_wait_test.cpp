// The key wait of a door left alone, on the virtual PC's idle call: how often it wakes,
// and that the status line's countdown still moves on every second.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "door/session/terminal.h"
#include "door/state/door.h"
#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_door.h"

namespace {

// Reads the countdown off the status row at every wait, in the clock's time, and ends
// the door's wait (by throwing) once `stopAtMs` has come.
class WatchedClock final : public host::Clock {
 public:
  testing_support::ManualClock inner;
  pc::Machine* machine = nullptr;
  int64_t stopAtMs = 0;
  std::vector<int64_t> waitsAt;
  std::vector<std::string> readings;

  host::DateTime Now() override { return inner.Now(); }
  int64_t Milliseconds() override { return inner.Milliseconds(); }
  void Wait(int ms, std::span<const int> fds) override {
    if (inner.milliseconds >= stopAtMs) throw std::runtime_error("the test is over");
    inner.Wait(ms, fds);
    waitsAt.push_back(inner.milliseconds);
    std::string countdown;
    for (int column = 73; column < 80; ++column)
      countdown += static_cast<char>(machine->video().CharacterAt(24, column));
    if (readings.empty() || readings.back() != countdown) readings.push_back(countdown);
  }
};

// "mm:ss" with seconds from 60 down to 1, as seconds left.
int SecondsLeft(const std::string& reading) {
  size_t colon = reading.find(':');
  return std::stoi(reading.substr(0, colon)) * 60 + std::stoi(reading.substr(colon + 1));
}

class IdleWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.machine = &machine;
    clock.inner.calendarRuns = true;
    clock.inner.waitLimit = 1 << 30;
    door::SessionConfig& s = door.config;
    s.caller.localOnly = true;
    s.control.statusLineOn = true;
    door.statusLine.statusDirty = true;
    door.statusLine.lastShownSeconds = 999;
    door.localScreen.screenRows = 25;
    s.caller.minutesAllowed = 60;
    door.time.startHour = static_cast<uint16_t>(clock.inner.now.hour);
    door.time.startMinute = static_cast<uint16_t>(clock.inner.now.minute);
    door.time.startSecond = static_cast<uint16_t>(clock.inner.now.second);
    machine.console().SetWindow(1, 1, 80, 24);
  }

  // One wait for a key that never comes, until the clock has run `seconds`.
  void SitIdle(int seconds) {
    clock.stopAtMs = seconds * 1000;
    EXPECT_THROW(door::GetKey(door), std::runtime_error);
  }

  WatchedClock clock;
  pc::Machine machine{clock, nullptr};
  door::Door door{machine, testing_support::kTestProgram};
};

TEST_F(IdleWaitTest, QuietDoorWakesAtMost25TimesASecondAndCountsEverySecond) {
  SitIdle(30);
  // After the first seconds (short waits while it was busy a moment ago) it is quiet.
  int quietWaits = 0;
  for (int64_t at : clock.waitsAt)
    if (at > 5000) ++quietWaits;
  double seconds = (clock.waitsAt.back() - 5000) / 1000.0;
  EXPECT_LE(quietWaits / seconds, 25.0);
  EXPECT_GE(quietWaits / seconds, 5.0) << "the countdown needs a look every second";

  ASSERT_GE(clock.readings.size(), 25u);
  for (size_t i = 1; i < clock.readings.size(); ++i)
    EXPECT_EQ(SecondsLeft(clock.readings[i - 1]) - SecondsLeft(clock.readings[i]), 1)
        << clock.readings[i - 1] << " then " << clock.readings[i];
}

}  // namespace
