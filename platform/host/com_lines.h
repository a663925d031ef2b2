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
  // `settings`: each port's line as OpenHostLine takes it. `utf8Callers`: when set, every
  // line converts for callers whose terminals speak UTF-8 and draw ambiguous characters
  // so wide. `sysopOnStdio`: the sysop's view is drawn on standard input and output,
  // which no line may then use.
  ComLines(const std::array<std::string, 4>& settings, std::optional<AmbiguousWidth> utf8Callers,
           bool sysopOnStdio);

  // COM n's line as its setting names it; null when it cannot be opened.
  Line* Open(int comPort);
  // COM n's line becomes one on an inherited descriptor, in telnet when `telnet`, in
  // place of the line it had; null, and the port as it was, when that cannot be.
  Line* OpenInherited(int comPort, int descriptor, bool telnet);
  // Why the last open of COM n gave no line.
  const std::string& failure(int comPort) const { return failures_.at(comPort - 1); }

 private:
  Line* Keep(int comPort, HostLine opened);

  std::array<std::string, 4> settings_;
  std::optional<AmbiguousWidth> utf8Callers_;
  bool sysopOnStdio_;
  std::array<HostLine, 4> lines_;
  std::array<std::string, 4> failures_;
};

}  // namespace host
