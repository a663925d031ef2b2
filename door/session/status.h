// The sysop's status line on the bottom row and the time limit it enforces.
#pragma once

namespace door {

struct Door;

// Called by the key wait on its first pass and every 1001 passes.
void UpdateStatusLine(Door& door);

}  // namespace door
