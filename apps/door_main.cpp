#include "apps/door_main.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "door/session/session.h"
#include "platform/host/clock.h"
#include "platform/host/curses_view.h"
#include "platform/host/host_lines.h"
#include "platform/host/settings.h"
#include "platform/host/signals.h"
#include "platform/host/utf8_caller_line.h"
#include "platform/pc/dos.h"

namespace apps {

namespace {

// Every COM port's line, opened now: one that cannot be opened is simply not there (the
// door says so if it is the caller's port). A line touches its device only once the door
// uses it. For UTF-8 callers each line converts what passes.
std::array<host::HostLine, 4> OpenComLines(const host::Settings& settings) {
  std::array<host::HostLine, 4> lines;
  for (size_t port = 0; port < lines.size(); ++port) {
    lines[port] = host::OpenHostLine(settings.com[port]);
    if (settings.callerCharset == "utf8" && lines[port].line != nullptr)
      lines[port].line = std::make_unique<host::Utf8CallerLine>(std::move(lines[port].line));
  }
  return lines;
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
  std::array<host::HostLine, 4> lines = OpenComLines(settings);
  // The sysop's view is never drawn on the caller's line, nor its keys read from there.
  for (const host::HostLine& line : lines)
    if (line.line != nullptr && line.onStdio) settings.console = host::ConsoleSetting::None;
  std::unique_ptr<host::TerminalView> view = host::OpenSysopView(settings);
  pc::Machine machine(clock, view.get());
  for (size_t port = 0; port < lines.size(); ++port)
    if (lines[port].line != nullptr)
      machine.AttachLine(static_cast<int>(port + 1), lines[port].line.get());
  if (auto profile = pc::DosProfileNamed(settings.pc)) machine.dos().SetProfile(*profile);
  ConfigureDriverModels(settings, machine);
  machine.SetParameters(std::vector<std::string>(argv + 1, argv + argc));
  door::Door door(machine, program);
  door::InitialiseDoorLayer(door);
  return machine.RunProgram([&] { flow(door); });
}

}  // namespace apps
