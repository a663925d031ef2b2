#include "apps/door_main.h"

#include <memory>
#include <string>
#include <vector>

#include "door/session/session.h"
#include "platform/host/clock.h"
#include "platform/host/curses_view.h"
#include "platform/host/settings.h"
#include "platform/host/signals.h"
#include "platform/pc/dos.h"

namespace apps {

int RunDoorProgram(int argc, char** argv, door::Program program, DoorFlow flow) {
  host::CatchTerminationSignals();
  host::Settings settings = host::ReadSettings();
  host::SystemClock clock;
  std::unique_ptr<host::TerminalView> view = host::OpenSysopView(settings);
  pc::Machine machine(clock, view.get());
  if (auto profile = pc::DosProfileNamed(settings.pc)) machine.dos().SetProfile(*profile);
  machine.SetParameters(std::vector<std::string>(argv + 1, argv + argc));
  door::Door door(machine, program);
  door::InitialiseDoorLayer(door);
  return machine.RunProgram([&] { flow(door); });
}

}  // namespace apps
