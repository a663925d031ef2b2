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
  // Why there is no line, for the sysop.
  std::string failure;
};

// Opens the line a COM port's setting names: "stdio" (the caller on standard input and
// output), "fd:N" (an inherited socket or stream, read and written), "tcp:HOST:PORT" (a
// connection the program makes, for hosts that wait for the door to connect) or the path
// of a serial device or pty. "telnet:" before stdio, fd:N or tcp:HOST:PORT speaks telnet
// on it. An inherited terminal is in raw mode while the line lives.
HostLine OpenHostLine(const std::string& setting);
// A line on a descriptor the program inherited, in telnet when `telnet`: no line unless
// the descriptor is open and a socket, pipe or terminal.
HostLine OpenInheritedLine(int descriptor, bool telnet);

// Whether a setting has one of the forms above (a device by its absolute path), so that
// a typing slip stops the program before it starts rather than when the port opens.
bool LineSettingUnderstood(const std::string& setting);

// Why the line a setting names could not be opened, as far as can be told without
// opening it (a device not there or not for this user, a descriptor not open); empty
// when it looks fit.
std::string LineSettingUnfit(const std::string& setting);

// Whether the line a setting names would reach this program's own standard input or
// output, or the terminal behind them, where no sysop's view may be drawn. Asked
// without opening anything.
bool SettingReachesStdio(const std::string& setting);
// The same for an inherited descriptor.
bool ReachesStdio(int descriptor);

// Whether the line a setting names reaches the same file, socket or terminal as
// `descriptor`; asked without opening anything.
bool SettingReaches(const std::string& setting, int descriptor);

}  // namespace host
