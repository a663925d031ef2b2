// The multitasker the door runs under, and giving idle time back to it.
#pragma once

namespace door {

struct Door;

// Gives the rest of the time slice back; under our virtual PC it waits in poll().
void ReleaseTimeSlice(Door& door);

}  // namespace door
