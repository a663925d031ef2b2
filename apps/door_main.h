// Wiring shared by the three programs: the host, the virtual PC on it, and the door.
#pragma once

#include "door/door.h"

namespace apps {

using DoorFlow = void (*)(door::Door& door);

// Runs `flow` as the program's main flow and returns its exit status.
int RunDoorProgram(int argc, char** argv, door::Program program, DoorFlow flow);

}  // namespace apps
