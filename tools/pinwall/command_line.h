// pinwall's command line: [-f FILE] COMMAND [ARGUMENTS], --help (or -h) and --version.
// Failures go to standard error as one line.
#pragma once

#include <string>
#include <vector>

namespace pinwall {

// The exit status for the program's arguments (the program name not among them).
int RunTool(std::vector<std::string> arguments);

}  // namespace pinwall
