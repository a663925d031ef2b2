// A clock the test moves by hand; every wait advances it instead of sleeping.
#pragma once

#include <stdexcept>

#include "platform/host/clock.h"

namespace testing_support {

class ManualClock final : public host::Clock {
 public:
  host::DateTime now{2026, 12, 22, 10, 30, 0, 0};
  int64_t milliseconds = 0;
  int waits = 0;
  // A door waiting for input the test never gives would spin for ever: fail instead.
  int waitLimit = 20000;

  host::DateTime Now() override { return now; }
  int64_t Milliseconds() override { return milliseconds; }
  void Wait(int ms, std::span<const int>) override {
    if (++waits > waitLimit) throw std::runtime_error("the door waited for input that never came");
    milliseconds += ms > 0 ? ms : 1;
  }
};

}  // namespace testing_support
