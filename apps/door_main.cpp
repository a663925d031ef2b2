#include "apps/door_main.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "door/session/session.h"
#include "platform/host/clock.h"
#include "platform/host/com_lines.h"
#include "platform/host/curses_view.h"
#include "platform/host/host_lines.h"
#include "platform/host/settings.h"
#include "platform/host/signals.h"
#include "platform/pc/dos.h"

namespace apps {

namespace {

// Each COM port reaches the line its setting names once the door opens the port, or the
// descriptor the door was handed for it. A port without a line is simply not there (the
// door says so if it is the caller's port); the sysop learns why on the local screen.
void WireComLines(host::ComLines& lines, pc::Machine& machine) {
  auto told = [&lines, &machine](int comPort, host::Line* line) {
    if (line == nullptr) {
      pc::Console& console = machine.console();
      console.NewLine();
      console.Write("COM" + std::to_string(comPort) + ": " + lines.failure(comPort));
    }
    return line;
  };
  machine.SetLineOpeners(pc::Machine::LineOpeners{
      [&lines, told](int comPort) { return told(comPort, lines.Open(comPort)); },
      [&lines, told](int comPort, int descriptor, bool telnet) {
        return told(comPort, lines.OpenInherited(comPort, descriptor, telnet));
      }});
}

void ConfigureDriverModels(const host::Settings& settings, pc::Machine& machine) {
  if (auto driver = pc::ResidentDriverNamed(settings.int14)) machine.SetResidentDriver(*driver);
  if (!settings.fossilId.empty()) machine.fossil().SetIdentification(settings.fossilId);
  if (!settings.digiId.empty()) machine.digi().SetName(settings.digiId);
}

}  // namespace

int RunDoorProgram(int argc, char** argv, door::Program program, DoorFlow flow) {
  host::CatchTerminationSignals();
  host::Settings settings = host::ReadSettings();
  host::SystemClock clock;
  bool callerOnStdio =
      std::any_of(settings.com.begin(), settings.com.end(),
                  [](const std::string& line) { return host::SettingReachesStdio(line); });
  host::SysopView sysop = host::OpenSysopView(settings, callerOnStdio);
  std::string name = std::filesystem::path(argv[0]).filename().string();
  if (sysop.terminalUnfit)
    host::TellSysopWithoutView(name + ": no sysop's view: " + sysop.absence, callerOnStdio);
  // The lines outlive the machine, whose exit work may still drain them.
  host::ComLines lines(settings.com, settings.callerCharset == "utf8", sysop.view != nullptr);
  pc::Machine machine(clock, sysop.view.get());
  if (sysop.view == nullptr) machine.SetNoSysopTerminal();
  WireComLines(lines, machine);
  if (auto profile = pc::DosProfileNamed(settings.pc)) machine.dos().SetProfile(*profile);
  ConfigureDriverModels(settings, machine);
  machine.SetParameters(std::vector<std::string>(argv + 1, argv + argc));
  door::Door door(machine, program);
  door::InitialiseDoorLayer(door);
  int status = machine.RunProgram([&] { flow(door); });
  if (status == door::kNoSysopTerminalStatus && door.config.localOnly && sysop.view == nullptr)
    host::TellSysopWithoutView(
        name + ": a local session needs the sysop's view, and there is none: " + sysop.absence,
        callerOnStdio);
  return status;
}

}  // namespace apps
