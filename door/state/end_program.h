// The ways a program ends: through the exit chain, whose session exit handler runs first,
// with or without a last word for its host. The line of a way out is shown again to the
// sysop once the door's screen is gone.
#pragma once

#include <string>
#include <string_view>

namespace door {

struct Door;

[[noreturn]] void EndProgram(Door& door, int exitCode);
// Ends the program, leaving `how` (a few words for a log) and `line` (what the sysop is
// to read afterwards) as its last word.
[[noreturn]] void EndProgramWithNote(Door& door, int exitCode, std::string_view how,
                                     std::string line);

}  // namespace door
