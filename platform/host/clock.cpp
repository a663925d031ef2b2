/*
 * Supplies local calendar time, a steady millisecond count and a wait built on poll.
 */
#include "platform/host/clock.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

namespace host {

DateTime SystemClock::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return DateTime{local.tm_year + 1900,
                  local.tm_mon + 1,
                  local.tm_mday,
                  local.tm_hour,
                  local.tm_min,
                  local.tm_sec,
                  static_cast<int>(now.tv_nsec / 10'000'000)};
}

// Only the difference between two results has a meaning; setting the system's calendar clock does
// not disturb it.
int64_t SystemClock::Milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// poll takes a negative time as no limit, so it becomes 0, a mere look; without descriptors this
// is a plain sleep.
void SystemClock::Wait(int ms, std::span<const int> fds) {
  std::vector<pollfd> polled;
  for (int fd : fds) polled.push_back(pollfd{fd, POLLIN, 0});
  // A signal ends the wait early; the caller looks at the world again anyway.
  poll(polled.data(), polled.size(), ms < 0 ? 0 : ms);
}

}  // namespace host
