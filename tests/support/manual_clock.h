// A clock the test moves by hand; every wait advances it instead of sleeping.
#pragma once

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/host/clock.h"

namespace testing_support {

class ManualClock final : public host::Clock {
 public:
  host::DateTime now{2026, 12, 22, 10, 30, 0, 0};
  int64_t milliseconds = 0;
  int waits = 0;
  // A door waiting for input the test never gives would spin for ever: fail instead.
  int waitLimit = 20000;
  // Opt-in: the calendar time `now` runs on with the milliseconds, so a door that waits
  // sees the minutes pass. Off, `now` moves only when the test sets it.
  bool calendarRuns = false;
  // Opt-in: every wait really sleeps as long as it advances the clock, for a door that
  // waits on another process (a wall's lock another node holds).
  bool sleeps = false;

  host::DateTime Now() override { return now; }
  int64_t Milliseconds() override { return milliseconds; }
  void Wait(int ms, std::span<const int>) override {
    if (++waits > waitLimit) throw std::runtime_error("the door waited for input that never came");
    Advance(ms > 0 ? ms : 1);
    if (sleeps) std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 1));
  }

  // Moves the millisecond counter, and the calendar time when it runs.
  void Advance(int64_t ms) {
    milliseconds += ms;
    if (calendarRuns) AdvanceCalendar(ms);
  }

 private:
  void AdvanceCalendar(int64_t ms) {
    using namespace std::chrono;
    using Ms = std::chrono::milliseconds;  // the member `milliseconds` hides the type
    sys_days date = year_month_day{year{now.year}, month{static_cast<unsigned>(now.month)},
                                   day{static_cast<unsigned>(now.day)}};
    Ms time = hours{now.hour} + minutes{now.minute} + seconds{now.second} +
              Ms{now.hundredths * 10 + belowHundredth_ + ms};
    days carried = floor<days>(time);
    date += carried;
    time -= carried;
    year_month_day ymd{date};
    hh_mm_ss<Ms> clock{time};
    now.year = static_cast<int>(ymd.year());
    now.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    now.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    now.hour = static_cast<int>(clock.hours().count());
    now.minute = static_cast<int>(clock.minutes().count());
    now.second = static_cast<int>(clock.seconds().count());
    now.hundredths = static_cast<int>(clock.subseconds().count() / 10);
    belowHundredth_ = static_cast<int>(clock.subseconds().count() % 10);
  }
  int belowHundredth_ = 0;
};

}  // namespace testing_support
