#include "tools/pinwall/tool_lock_wait.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "tools/pinwall/tool_failure.h"

namespace pinwall {

namespace {

constexpr int kDefaultSeconds = 30;
constexpr long kLongestSeconds = 3600;
constexpr auto kRetry = std::chrono::milliseconds(50);
constexpr auto kTellAfter = std::chrono::seconds(1);

int LockWaitSeconds() {
  const char* value = std::getenv("PINBOD_LOCK_WAIT");
  if (value == nullptr || *value == '\0') return kDefaultSeconds;
  char* end = nullptr;
  long seconds = std::strtol(value, &end, 10);
  if (!std::isdigit(static_cast<unsigned char>(*value)) || *end != '\0' || seconds < 1 ||
      seconds > kLongestSeconds)
    BadInput(std::string("PINBOD_LOCK_WAIT=") + value +
             " is not understood: it takes a number of seconds from 1 to 3600");
  return static_cast<int>(seconds);
}

}  // namespace

wall::LockWait ToolLockWait(const std::string& wallPath) {
  using Clock = std::chrono::steady_clock;
  int limit = LockWaitSeconds();
  Clock::time_point start = Clock::now();
  bool told = false;
  return [wallPath, limit, start, told]() mutable {
    Clock::duration waited = Clock::now() - start;
    if (waited >= std::chrono::seconds(limit))
      throw Failure{kWallBusy, wallPath + ": another program kept the wall locked for " +
                                   std::to_string(limit) + " s; nothing was changed"};
    if (!told && waited >= kTellAfter) {
      std::cerr << "pinwall: " << wallPath << ": another program is saving; waiting for it (up to "
                << limit << " s)\n";
      told = true;
    }
    std::this_thread::sleep_for(kRetry);
    return true;
  };
}

}  // namespace pinwall
