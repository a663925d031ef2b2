// The host lines of the COM ports, opened from their setting texts.
#pragma once

#include <termios.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/line.h"

namespace host {

// Puts the terminals among some descriptors in raw mode while it lives, and back as they
// were when it goes. Descriptors that are not terminals are left alone.
class RawModeGuard {
 public:
  explicit RawModeGuard(std::initializer_list<int> descriptors);
  ~RawModeGuard();
  RawModeGuard(const RawModeGuard&) = delete;
  RawModeGuard& operator=(const RawModeGuard&) = delete;

 private:
  std::vector<std::pair<int, termios>> saved_;
};

struct HostLine {
  // Declared before the line, so the line is gone before the terminal is put back.
  std::unique_ptr<RawModeGuard> rawMode;
  std::unique_ptr<Line> line;  // null: nothing could be opened
  // The line reaches this program's own standard input or output, or the terminal behind
  // them: no sysop's view may be drawn there.
  bool onStdio = false;
};

// Opens the line a COM port's setting names: "stdio" (the caller on standard input and
// output), "fd:N" (an inherited socket or descriptor, read and written) or the path of
// a serial device or pty. An inherited terminal is in raw mode while the line lives.
HostLine OpenHostLine(const std::string& setting);

// Whether the line a setting names reaches the same file, socket or terminal as
// `descriptor`; asked without opening anything.
bool SettingReaches(const std::string& setting, int descriptor);

}  // namespace host
