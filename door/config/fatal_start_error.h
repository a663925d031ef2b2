// The one form of a start-up error: bells, the message, a pause, and the program ends.
#pragma once

#include <string_view>

namespace door {

struct Door;

// On the local screen only: two bells, "ERROR: " and the message, two bells; then two
// seconds' pause and the program ends with exit code 0. The sysop reads the line again
// afterwards, with `detail` (which file, which line) when there is one.
[[noreturn]] void FatalStartError(Door& door, std::string_view message,
                                  std::string_view detail = {});

}  // namespace door
