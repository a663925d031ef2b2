// Wiring shared by the three programs: the host, the virtual PC on it, and the door.
#pragma once

#include <string_view>

#include "door/state/door.h"

namespace apps {

using DoorFlow = void (*)(door::Door& door);

// What --help says of a program besides the switches all three share.
struct ProgramHelp {
  std::string_view description;  // one line
  bool readFirstSwitch;          // takes -r
};

// Runs `flow` as the program's main flow and returns its exit status.
int RunDoorProgram(int argc, char** argv, door::Program program, DoorFlow flow,
                   const ProgramHelp& help);

}  // namespace apps
