// The one form of a start-up error: bells, the message, a pause, and the program ends.
#pragma once

#include <string_view>

namespace door {

struct Door;

// The exit status of a session that never started, one for each kind of fault a host can
// act on (the numbers BSD's sysexits give these faults, clear of the file errors' 1-35
// and 100-101 and of the settings' 22 and the terminal's 25).
enum StartFailure : int {
  kDropFileUnusable = 65,   // read, but too short or with a line the door cannot go on with
  kDropFileMissing = 66,    // cannot be opened
  kCallerLineFailed = 69,   // the caller's port or line would not open
  kControlFileFaulty = 78,  // missing, or a line the door cannot go on with
};

// On the local screen only: two bells, "ERROR: " and the message, two bells; then two
// seconds' pause and the program ends with `status`. The sysop reads the line again
// afterwards, with `detail` (which file, which line) when there is one. While a node is
// only checked, the program ends at once.
[[noreturn]] void FatalStartError(Door& door, StartFailure status, std::string_view message,
                                  std::string_view detail = {});

}  // namespace door
