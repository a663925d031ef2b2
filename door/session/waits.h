// The door's waits that are not key waits serve what the key wait serves: the carrier,
// the time limit and the sysop's keys (the machine itself answers the signals that end
// a process).
#pragma once

namespace door {

struct Door;

// While the caller's line takes none of the door's output: the time limit and the
// sysop's keys that send nothing. Installed on the machine by the session's start.
void ServeBlockedOutput(Door& door);
// Waits about `ms` while watching the carrier, the time limit and the sysop's keys, and
// giving the processor back: for a wait on something outside the door (the wall's lock).
void PauseServing(Door& door, int ms);

}  // namespace door
