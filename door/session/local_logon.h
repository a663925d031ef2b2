// The local log-on: the caller is the sysop, or whoever the sysop names at the console.
// It reads no drop file, and makes the session local.
#pragma once

namespace door {

struct Door;

// Shows the log-on box on the local console and asks for the caller's name; an empty
// answer means the sysop. The first command-line parameter, when a positive number,
// is the node number.
void LocalLogon(Door& door);

}  // namespace door
