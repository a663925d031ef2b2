#include "apps/door_main.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/door_report.h"
#include "apps/node_check.h"
#include "apps/program_options.h"
#include "door/session/session.h"
#include "door/state/fatal_start_error.h"
#include "platform/host/clock.h"
#include "platform/host/com_lines.h"
#include "platform/host/curses_view.h"
#include "platform/host/host_lines.h"
#include "platform/host/settings.h"
#include "platform/host/signals.h"
#include "platform/pc/dos.h"
#include "platform/pc/machine.h"

namespace apps {

namespace {

// Each COM port reaches the line its setting names once the door opens the port, or the
// descriptor the door was handed for it. A port without a line is simply not there (the
// door says so if it is the caller's port); the sysop learns why on the local screen,
// and again once the program has ended. A port with no setting and no serial port of its
// own ends the program there and then: no line was ever named for the caller.
void WireComLines(host::ComLines& lines, pc::Machine& machine, DoorReport& report) {
  auto told = [&lines, &machine, &report](int comPort, host::Line* line) {
    if (line == nullptr) {
      std::string why = "COM" + std::to_string(comPort) + ": " + lines.failure(comPort);
      pc::Console& console = machine.console();
      console.NewLine();
      console.Write(why);
      if (lines.unset(comPort)) {
        machine.report().LeaveExitNote({"no line", why});
        machine.EndProgram(door::kCallerLineFailed);
      }
      report.TellAtTheEnd(why);
    }
    return line;
  };
  machine.SetLineOpeners(pc::Machine::LineOpeners{
      [&lines, told](int comPort) { return told(comPort, lines.Open(comPort)); },
      [&lines, told](int comPort, int descriptor, bool telnet) {
        return told(comPort, lines.OpenInherited(comPort, descriptor, telnet));
      }});
}

std::string Usage(std::string_view name, const ProgramHelp& help) {
  return "Usage: " + std::string(name) + (help.readFirstSwitch ? " [-r]" : "") +
         " [node] [/Pdir] [/Nn] [/Cn] [/Bn] [/Mx] [/L | /F | /H] [/R] [/V] [/W]\n"
         "       [--com1=LINE .. --com4=LINE]\n" +
         std::string(help.description) +
         "\nA BBS starts it in the node directory (pinbod.ctl, the wall) with the caller's\n"
         "drop file; PINBOD_ settings in the environment name its lines and its log.\n\n" +
         (help.readFirstSwitch ? "  -r      first: ask the caller first whether to read the wall\n"
                               : "") +
         "  node    first, local log-on only: the node number\n"
         "  /Pdir   the drop file's directory        /Nn  the node number\n"
         "  /Cn     the serial port                  /Bn  the locked port rate\n"
         "  /Mx     read pinbodx.ctl                 /L   local log-on\n"
         "  /F, /H  maintenance log-on               /R   the caller has RIP\n"
         "  /V      local screen off                 /W   network idle\n"
         "  --comN=LINE  COM n's line, as PINBOD_COMn takes it (this wins): stdio,\n"
         "          fd:N, tcp:HOST:PORT, any of these after telnet:, or a device\n"
         "  --check check the node's set-up (the control file, the drop file and the\n"
         "          PINBOD_ settings) as a session would, starting none\n"
         "  --help, -h, /?  this text                --version  the version\n\n"
         "See " +
         std::string(name) + "(1) and pinbod.ctl(5).\n";
}

void ConfigureDriverModels(const host::Settings& settings, pc::Machine& machine) {
  if (auto driver = pc::ResidentDriverNamed(settings.int14)) machine.SetResidentDriver(*driver);
  if (!settings.fossilId.empty()) machine.fossil().SetIdentification(settings.fossilId);
  if (!settings.digiId.empty()) machine.digi().SetName(settings.digiId);
}

// The name the program was started by, without its directory. (Cut by hand: the
// library's path type would map 64 KiB of the C++ runtime for this one name.)
std::string ProgramName(std::string_view started) {
  return std::string(started.substr(started.rfind('/') + 1));
}

}  // namespace

int RunDoorProgram(int argc, char** argv, door::Program program, DoorFlow flow,
                   const ProgramHelp& help) {
  std::string name = ProgramName(argv[0]);
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (std::optional<int> status = AnswerProgramOptions(name, Usage(name, help), arguments))
    return *status;
  host::Settings settings = host::ReadSettings();
  std::vector<std::string> parameters(argv + 1, argv + argc);
  host::TakeComLineOptions(parameters, settings);
  if (CheckAsked(arguments)) {
    std::erase(parameters, "--check");
    return CheckNode(name, settings, parameters, program);
  }
  host::CatchTerminationSignals();
  host::SystemClock clock;
  DoorReport report(name, settings, clock);
  if (!report.AcceptSettings()) return kBadSettingStatus;
  bool callerOnStdio =
      std::any_of(settings.com.begin(), settings.com.end(),
                  [](const std::string& line) { return host::SettingReachesStdio(line); });
  host::SysopView sysop = host::OpenSysopView(settings, callerOnStdio);
  if (sysop.terminalUnfit) report.Tell("no sysop's view: " + sysop.absence);
  // The lines outlive the machine, whose exit work may still drain them.
  host::ComLines lines(settings.com, host::Utf8CallerWidth(settings.callerCharset),
                       sysop.view != nullptr);
  pc::Machine machine(clock, sysop.view.get());
  if (sysop.view == nullptr) machine.SetNoSysopTerminal();
  machine.SetDropFileNameReader(
      [&report](std::string_view name) { return report.DropFileName(name); });
  WireComLines(lines, machine, report);
  if (auto profile = pc::DosProfileNamed(settings.pc)) machine.dos().SetProfile(*profile);
  ConfigureDriverModels(settings, machine);
  machine.SetWaitLimits({settings.lineStallSeconds, settings.lockWaitSeconds});
  machine.SetParameters(std::move(parameters));
  door::Door door(machine, program);
  door::InitialiseDoorLayer(door);
  machine.report().SetSessionListener([&](const pc::SessionFacts& session) {
    bool remote = session.comPort >= 1 && session.comPort <= 4;
    report.SessionStarted(session, remote ? lines.inUse(session.comPort) : "",
                          sysop.view != nullptr);
  });
  machine.report().SetNoticeListener([&report](const std::string& line) { report.Noticed(line); });
  int status = machine.RunProgram([&] { flow(door); });
  bool viewWasOpen = sysop.view != nullptr;
  sysop.view.reset();  // the sysop's terminal is back on its normal screen
  // Why there is no view was told at the start when the terminal would not do.
  if (status == door::kNoSysopTerminalStatus && door.config.caller.localOnly && !viewWasOpen)
    report.TellAtTheEnd("a local session needs the sysop's view, and there is none" +
                        (sysop.terminalUnfit ? "" : ": " + sysop.absence));
  report.ProgramEnded(machine.report(), status, viewWasOpen);
  return status;
}

}  // namespace apps
