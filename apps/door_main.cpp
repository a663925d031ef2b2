#include "apps/door_main.h"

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

void ConfigureSerialDrivers(const host::Settings& settings, pc::Machine& machine) {
  if (auto driver = pc::SerialDriverNamed(settings.int14)) machine.SetSerialDriver(*driver);
  if (!settings.fossilId.empty()) machine.fossil().SetIdentification(settings.fossilId);
  if (!settings.digiId.empty()) machine.digi().SetName(settings.digiId);
}

}  // namespace

int RunDoorProgram(int argc, char** argv, door::Program program, DoorFlow flow) {
  host::CatchTerminationSignals();
  host::Settings settings = host::ReadSettings();
  host::SystemClock clock;
  // The sysop's view is never drawn on the caller's line, nor its keys read from there.
  for (const std::string& line : settings.com)
    if (host::SettingReachesStdio(line)) settings.console = host::ConsoleSetting::None;
  std::unique_ptr<host::TerminalView> view = host::OpenSysopView(settings);
  // The lines outlive the machine, whose exit work may still drain them.
  host::ComLines lines(settings.com, settings.callerCharset == "utf8", view != nullptr);
  pc::Machine machine(clock, view.get());
  WireComLines(lines, machine);
  if (auto profile = pc::DosProfileNamed(settings.pc)) machine.dos().SetProfile(*profile);
  ConfigureSerialDrivers(settings, machine);
  machine.SetParameters(std::vector<std::string>(argv + 1, argv + argc));
  door::Door door(machine, program);
  door::InitialiseDoorLayer(door);
  return machine.RunProgram([&] { flow(door); });
}

}  // namespace apps
