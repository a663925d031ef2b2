#include "door/state/end_program.h"

#include <utility>

#include "door/state/door.h"
#include "platform/pc/machine.h"

namespace door {

void EndProgram(Door& door, int exitCode) {
  door.pc.EndProgram(exitCode);
}

void EndProgramWithNote(Door& door, int exitCode, std::string_view how, std::string line) {
  door.pc.report().LeaveExitNote({std::string(how), std::move(line)});
  EndProgram(door, exitCode);
}

}  // namespace door
