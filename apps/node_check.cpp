#include "apps/node_check.h"

#include <algorithm>
#include <cstdio>

#include "apps/door_report.h"
#include "door/comm/port_back_end.h"
#include "door/session/session.h"
#include "door/session/set_up_check.h"
#include "door/state/fatal_start_error.h"
#include "platform/host/charset.h"
#include "platform/host/clock.h"
#include "platform/host/curses_view.h"
#include "platform/host/default_serial_port.h"
#include "platform/host/host_lines.h"
#include "platform/host/session_log.h"
#include "platform/pc/machine.h"

namespace apps {

namespace {

class CheckOutput {
 public:
  CheckOutput(const std::string& name, const host::Settings& settings)
      : name_(name), charset_(host::SysopCharset(settings).charset) {}

  void Line(const std::string& utf8) const {
    std::string text = name_ + ": " + host::InSysopCharset(utf8, charset_) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
  }

 private:
  const std::string& name_;
  host::ViewCharset charset_;
};

// The caller's line as the session would take it (for a local session, the sysop's view
// it needs: `noView` says why there would be none); the status a session would end with
// when it could not be had.
int CheckCallerLine(const door::SessionConfig& s, const host::Settings& settings,
                    const std::string& noView, const CheckOutput& out) {
  if (s.caller.localOnly) {
    if (!noView.empty()) {
      out.Line("a local session needs the sysop's view, and there is none: " + noView);
      return door::kNoSysopTerminalStatus;
    }
    out.Line("a local session: no port is opened");
    return 0;
  }
  std::string port = "COM" + std::to_string(s.control.comPort);
  const door::PortBackEnd& backEnd = *s.control.portBackEnd;
  if (!backEnd.residentSetting.empty() && settings.int14 != backEnd.residentSetting) {
    out.Line("the control file asks for the " + std::string(backEnd.driverName) +
             ", but PINBOD_INT14=" + settings.int14 + " has none resident");
    return door::kCallerLineFailed;
  }
  bool known = s.control.comPort >= 1 && s.control.comPort <= settings.com.size();
  std::string setting = known ? settings.com[s.control.comPort - 1] : "";
  if (s.caller.callerSocket > 0 && setting.empty()) {
    std::string socket = std::to_string(s.caller.callerSocket);
    if (std::string unfit = host::LineSettingUnfit("fd:" + socket); !unfit.empty()) {
      out.Line(port + ": the caller's socket that DOOR32.SYS names: " + unfit);
      return door::kCallerLineFailed;
    }
    out.Line(port + ": the caller's socket " + socket +
             " that DOOR32.SYS names, spoken to in telnet");
    return 0;
  }
  if (!known) {
    out.Line(port + ": the drop file names a port the door has no line for (COM1 to COM" +
             std::to_string(settings.com.size()) + ")");
    return door::kCallerLineFailed;
  }
  std::string variable = "PINBOD_COM" + std::to_string(s.control.comPort);
  std::string how = settings.comOnCommandLine[s.control.comPort - 1]
                        ? "--com" + std::to_string(s.control.comPort)
                        : variable;
  if (setting.empty()) {
    host::DefaultSerialPort own = host::FindDefaultSerialPort(s.control.comPort);
    if (!own.unusable.empty()) {
      out.Line(port + ": " + own.unusable);
      return door::kCallerLineFailed;
    }
    setting = own.path;
    how = variable + " is not set: the port's own serial port";
  }
  if (std::string unfit = host::LineSettingUnfit(setting); !unfit.empty()) {
    out.Line(port + ": " + unfit);
    return door::kCallerLineFailed;
  }
  out.Line(port + ": the caller's line is " + setting + " (" + how + ")" +
           (s.caller.callerSocket > 0 ? "; the socket DOOR32.SYS names is not used" : ""));
  return 0;
}

}  // namespace

int CheckNode(const std::string& name, const host::Settings& settings,
              const std::vector<std::string>& parameters, door::Program program) {
  CheckOutput out(name, settings);
  for (const host::UnrecognisedSetting& setting : settings.unrecognised)
    out.Line(host::UnrecognisedSettingText(setting));
  if (std::string unfit = settings.log.empty() ? "" : host::SessionLogUnfit(settings.log);
      !unfit.empty())
    out.Line("session log " + settings.log + ": " + unfit + "; a session would go on without it");

  host::SystemClock clock;
  pc::Machine machine(clock, nullptr);
  bool callerOnStdio =
      std::any_of(settings.com.begin(), settings.com.end(),
                  [](const std::string& line) { return host::SettingReachesStdio(line); });
  // As a session would find it: a view unless it is turned off or the caller is on stdio.
  std::string noView = host::SettingsLeaveNoView(settings, callerOnStdio);
  if (!noView.empty()) machine.SetNoSysopTerminal();
  machine.SetParameters(parameters);
  door::Door door(machine, program);
  int status = machine.RunProgram([&] { door::CheckSetUp(door, "pinbod.ctl"); });

  for (const std::string& line : machine.report().notices()) out.Line(host::PcTextToUtf8(line));
  const pc::ExitNote& note = machine.report().exitNote();
  if (!note.line.empty()) out.Line(host::PcTextToUtf8(note.line));
  if (status == 0 && settings.unrecognised.empty())
    status = CheckCallerLine(door.config, settings, noView, out);
  if (status == 0 && !settings.unrecognised.empty()) status = kBadSettingStatus;
  out.Line(status == 0
               ? "a session would start"
               : "a session would stop before it starts, with status " + std::to_string(status));
  return status;
}

}  // namespace apps
