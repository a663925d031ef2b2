// The host lines behind the four COM ports, opened only when the program reaches a port:
// a serial line opened and closed for nothing would drop DTR on whatever hangs on it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/host/host_lines.h"
#include "platform/host/utf8_tables.h"

namespace host {

// What the lines convert for callers whose terminals the charset setting names: nothing
// for GB2312 and GBK terminals, which take the PC's bytes as they are.
std::optional<AmbiguousWidth> Utf8CallerWidth(const std::string& callerCharset);

class ComLines {
 public:
  // `settings`: each port's line as OpenHostLine takes it, empty where it is not set.
  // `utf8Callers`: when set, every line converts for callers whose terminals speak UTF-8
  // and draw ambiguous characters so wide.
  // `sysopOnStdio`: the sysop's view is drawn on standard input and output, which no line
  // may then use. `ttyClasses`: where the kernel tells of its serial ports.
  ComLines(const std::array<std::string, 4>& settings, std::optional<AmbiguousWidth> utf8Callers,
           bool sysopOnStdio, std::string ttyClasses = "/sys/class/tty");

  // COM n's line as its setting names it; unset, its own serial port when that is a real
  // one and not the console (see FindDefaultSerialPort). Null when there is none.
  Line* Open(int comPort);
  // COM n's line becomes one on a descriptor the program inherited, in telnet when
  // `telnet`, in place of the line it had; null, and the port as it was, when that
  // cannot be. A port whose line the sysop has set keeps that line instead: a host that
  // runs the door on a pty may still pass its socket, which the door must leave alone.
  Line* OpenInherited(int comPort, int descriptor, bool telnet);
  // Why the last open of COM n gave no line.
  const std::string& failure(int comPort) const { return ports_.at(comPort - 1).failure; }
  // The last open of COM n gave no line because it has no setting and no serial port of
  // its own: the session cannot go on.
  bool unset(int comPort) const { return ports_.at(comPort - 1).unset; }
  // The line COM n uses, for the sysop: "telnet:fd:4 (from door32.sys)"; empty while none.
  const std::string& inUse(int comPort) const { return ports_.at(comPort - 1).inUse; }

 private:
  Line* Keep(int comPort, HostLine opened, std::string inUse);
  Line* Fail(int comPort, std::string failure, bool unset);

  struct Port {
    std::string setting;
    HostLine line;
    std::string inUse;
    std::string failure;
    bool unset = false;
  };
  std::optional<AmbiguousWidth> utf8Callers_;
  bool sysopOnStdio_;
  std::string ttyClasses_;
  std::array<Port, 4> ports_;
};

}  // namespace host
