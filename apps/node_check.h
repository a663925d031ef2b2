// --check: a node's set-up as a session would meet it, told on standard output, with no
// caller, no line opened and no session started.
#pragma once

#include <string>
#include <vector>

#include "door/state/door.h"
#include "platform/host/settings.h"

namespace apps {

// Every problem found, a line each, then what a session would do. The exit status a
// session would end with before it started, 0 when it would start.
int CheckNode(const std::string& name, const host::Settings& settings,
              const std::vector<std::string>& parameters, door::Program program);

}  // namespace apps
