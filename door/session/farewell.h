// What the door tells its host about the session: who it is for, and why it ended. The
// line of a way out is shown again to the sysop once the door's screen is gone.
#pragma once

#include <string>
#include <string_view>

namespace door {

struct Door;

// Who the session is for and how the caller is connected; once the session is up.
void ReportSessionStart(Door& door);
// Ends the program, leaving `how` (a few words for a log) and `line` (what the sysop is
// to read afterwards) as its last word.
[[noreturn]] void EndProgramWithNote(Door& door, int exitCode, std::string_view how,
                                     std::string line);

}  // namespace door
