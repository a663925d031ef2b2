#include "door/config/fatal_start_error.h"

#include <string>

#include "door/door.h"

namespace door {

void FatalStartError(Door& door, std::string_view message) {
  pc::Console& console = door.pc.console();
  console.Write("\a\a");
  console.Write("ERROR: " + std::string(message));
  console.NewLine();
  console.Write("\a\a");
  door.pc.DelayMs(2000);
  EndProgram(door, 0);
}

}  // namespace door
