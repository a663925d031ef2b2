// A node's set-up checked as a session would read it, with no caller, no port and no
// log-on.
#pragma once

#include <string>

namespace door {

struct Door;

// Reads the command line, the control file and the drop file as StartSession does, and
// looks for the program's screens; every problem found is a notice of the program's
// report. A problem a session would stop at ends the program as that session would, at
// once; otherwise it returns, with the configuration as the session would have it.
void CheckSetUp(Door& door, const std::string& controlFileName);

}  // namespace door
