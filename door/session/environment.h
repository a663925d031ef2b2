// The multitasker the door runs under, giving idle time back to it, the RIP query of
// the caller's terminal, and the start-up report on the local screen.
#pragma once

#include <string>

namespace door {

struct Door;

// Once at program start: sets the multitasker kind.
void DetectMultitasker(Door& door);
// Gives the rest of the time slice back, in the way the environment understands.
void ReleaseTimeSlice(Door& door);
// Asks a remote caller's terminal whether it speaks RIPscrip.
bool DetectRip(Door& door);
// The environment and the driver's identification, on the local screen.
void ReportEnvironment(Door& door, const std::string& driverText);

}  // namespace door
