#include "apps/door_main.h"

#include <algorithm>
#include <array>
#include <filesystem>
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
  bool callerOnStdio = std::any_of(lines.begin(), lines.end(), [](const host::HostLine& line) {
    return line.line != nullptr && line.onStdio;
  });
  host::SysopView sysop = host::OpenSysopView(settings, callerOnStdio);
  std::string name = std::filesystem::path(argv[0]).filename().string();
  if (sysop.terminalUnfit)
    host::TellSysopWithoutView(name + ": no sysop's view: " + sysop.absence, callerOnStdio);
  pc::Machine machine(clock, sysop.view.get());
  if (sysop.view == nullptr) machine.SetNoSysopTerminal();
  for (size_t port = 0; port < lines.size(); ++port)
    if (lines[port].line != nullptr)
      machine.AttachLine(static_cast<int>(port + 1), lines[port].line.get());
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
