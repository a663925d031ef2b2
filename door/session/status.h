// The sysop's status line on the bottom row of the local screen, and the time limit it
// enforces. Nothing of it is sent to the caller.
#pragma once

namespace door {

struct Door;

// A time of day, or a span of time, in whole seconds.
struct HoursMinutesSeconds {
  int hours = 0, minutes = 0, seconds = 0;
};

// The time from `start` to `now`, passing midnight once when now's hour is the smaller.
HoursMinutesSeconds ElapsedTime(HoursMinutesSeconds now, HoursMinutesSeconds start);
// The adjusted allowance left, plus the 100-minute margin of the hard limit.
int MinutesLeft(Door& door);
// Called by the key wait on its first pass and every 1001 passes: draws what changed and
// ends the program when the time is up.
void UpdateStatusLine(Door& door);
// The time limit alone, drawing and sending nothing: for waits that are not key waits
// (a caller's line that takes no output).
void EnforceTimeLimit(Door& door);
// F1: puts the key help on the status row, or, pressed again, brings the name back.
void ShowKeyHelpLine(Door& door);

}  // namespace door
