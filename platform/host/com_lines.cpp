#include "platform/host/com_lines.h"

#include <memory>
#include <utility>

#include "platform/host/utf8_caller_line.h"

namespace host {

std::optional<AmbiguousWidth> Utf8CallerWidth(const std::string& callerCharset) {
  if (callerCharset == "utf8") return AmbiguousWidth::Narrow;
  if (callerCharset == "utf8-wide") return AmbiguousWidth::Wide;
  return std::nullopt;
}

ComLines::ComLines(const std::array<std::string, 4>& settings,
                   std::optional<AmbiguousWidth> utf8Callers, bool sysopOnStdio)
    : settings_(settings), utf8Callers_(utf8Callers), sysopOnStdio_(sysopOnStdio) {}

Line* ComLines::Open(int comPort) {
  return Keep(comPort, OpenHostLine(settings_.at(comPort - 1)));
}

Line* ComLines::OpenInherited(int comPort, int descriptor, bool telnet) {
  if (sysopOnStdio_ && ReachesStdio(descriptor)) {
    failures_.at(comPort - 1) =
        "descriptor " + std::to_string(descriptor) + ": the sysop's own terminal";
    return nullptr;
  }
  return Keep(comPort, OpenInheritedLine(descriptor, telnet));
}

Line* ComLines::Keep(int comPort, HostLine opened) {
  size_t port = static_cast<size_t>(comPort - 1);
  if (opened.line == nullptr) {
    failures_.at(port) = std::move(opened.failure);
    return nullptr;
  }
  if (utf8Callers_)
    opened.line = std::make_unique<Utf8CallerLine>(std::move(opened.line), *utf8Callers_);
  lines_.at(port) = std::move(opened);
  failures_[port].clear();
  return lines_[port].line.get();
}

}  // namespace host
