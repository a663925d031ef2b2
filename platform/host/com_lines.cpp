#include "platform/host/com_lines.h"

#include <memory>
#include <utility>

#include "platform/host/default_serial_port.h"
#include "platform/host/utf8_caller_line.h"

namespace host {

std::optional<AmbiguousWidth> Utf8CallerWidth(const std::string& callerCharset) {
  if (callerCharset == "utf8") return AmbiguousWidth::Narrow;
  if (callerCharset == "utf8-wide") return AmbiguousWidth::Wide;
  return std::nullopt;
}

ComLines::ComLines(const std::array<std::string, 4>& settings,
                   std::optional<AmbiguousWidth> utf8Callers, bool sysopOnStdio,
                   std::string ttyClasses)
    : utf8Callers_(utf8Callers), sysopOnStdio_(sysopOnStdio), ttyClasses_(std::move(ttyClasses)) {
  for (size_t port = 0; port < ports_.size(); ++port) ports_[port].setting = settings[port];
}

Line* ComLines::Open(int comPort) {
  const std::string& setting = ports_.at(comPort - 1).setting;
  if (!setting.empty()) return Keep(comPort, OpenHostLine(setting), setting);
  DefaultSerialPort own = FindDefaultSerialPort(comPort, ttyClasses_);
  if (!own.unusable.empty()) return Fail(comPort, own.unusable, true);
  return Keep(comPort, OpenHostLine(own.path),
              own.path + " (PINBOD_COM" + std::to_string(comPort) + " unset)");
}

Line* ComLines::OpenInherited(int comPort, int descriptor, bool telnet) {
  std::string handle = "fd:" + std::to_string(descriptor);
  Port& port = ports_.at(comPort - 1);
  if (!port.setting.empty()) {
    Line* line = port.line.line != nullptr ? port.line.line.get() : Open(comPort);
    if (line != nullptr) port.inUse = port.setting + " (door32.sys's " + handle + " not used)";
    return line;
  }
  if (sysopOnStdio_ && ReachesStdio(descriptor))
    return Fail(comPort, "descriptor " + std::to_string(descriptor) + ": the sysop's own terminal",
                false);
  return Keep(comPort, OpenInheritedLine(descriptor, telnet),
              (telnet ? "telnet:" : "") + handle + " (from door32.sys)");
}

Line* ComLines::Keep(int comPort, HostLine opened, std::string inUse) {
  Port& port = ports_.at(comPort - 1);
  if (opened.line == nullptr) return Fail(comPort, std::move(opened.failure), false);
  if (utf8Callers_)
    opened.line = std::make_unique<Utf8CallerLine>(std::move(opened.line), *utf8Callers_);
  port.line = std::move(opened);
  port.inUse = std::move(inUse);
  port.failure.clear();
  port.unset = false;
  return port.line.line.get();
}

Line* ComLines::Fail(int comPort, std::string failure, bool unset) {
  Port& port = ports_.at(comPort - 1);
  port.failure = std::move(failure);
  port.unset = unset;
  return nullptr;
}

}  // namespace host
