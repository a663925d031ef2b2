#include "door/state/fatal_start_error.h"

#include <string>

#include "door/state/door.h"
#include "door/state/end_program.h"
#include "platform/pc/machine.h"

namespace door {

void FatalStartError(Door& door, StartFailure status, std::string_view message,
                     std::string_view detail) {
  pc::Console& console = door.pc.console();
  std::string line = "ERROR: " + std::string(message);
  if (!door.checkOnly) {
    console.Write("\a\a");
    console.Write(line);
    console.NewLine();
    console.Write("\a\a");
    door.pc.DelayMs(2000);
  }
  if (!detail.empty()) line += " (" + std::string(detail) + ")";
  EndProgramWithNote(door, status, "start error", line);
}

}  // namespace door
