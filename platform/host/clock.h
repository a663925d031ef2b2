// The host's time: calendar time of day, a monotonic millisecond counter, and the
// one place where the program really waits.
#pragma once

#include <cstdint>
#include <span>

namespace host {

struct DateTime {
  int year = 0;    // four digits
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  virtual int64_t Milliseconds() = 0;
  // Waits up to `ms`, returning early when one of `fds` becomes readable.
  virtual void Wait(int ms, std::span<const int> fds) = 0;
};

class SystemClock final : public Clock {
 public:
  DateTime Now() override;
  int64_t Milliseconds() override;
  void Wait(int ms, std::span<const int> fds) override;
};

}  // namespace host
