// The wall file "pinbod.dat": fixed 492-byte entry records, newest first, at most 20
// kept, one per caller. Saves write the whole new wall to "temp.dat", which then takes
// the wall's place in one step, under an exclusive lock on the wall, so readers always
// see a whole wall and nodes saving together lose nothing.
//
// For the readers any input/output error on the wall is fatal: one line for the sysop
// naming the file and the error, and the program ends with the error's number as its
// exit status. The write path gives its failures back instead, so that the caller can be
// told the entry was not saved and the session goes on.
#pragma once

#include <string>
#include <string_view>

#include "wall/wall_record.h"
#include "wall/wall_replace.h"

namespace door {
struct Door;
}

namespace wall {

inline constexpr std::string_view kWallFileName = "pinbod.dat";
// The place given to an entry its writer replaces; nothing reads it.
inline constexpr std::string_view kReplacedPlace = "Northvale Harbor";

std::string DateText(door::Door& door);  // mm-dd-yy
std::string TimeText(door::Door& door);  // hh:mm
// NameCase of the caller's first and last name, uncut; the record keeps 35 bytes of it.
std::string CallerName(door::Door& door);

// For the readers: false only when there is no wall; a wall that is there but cannot be
// read (no permission, a directory, FIFO or device in its place, a link that points
// nowhere) is a fatal error, not a missing wall.
bool WallExists(door::Door& door);
// For the readers, once WallExists has found the wall.
WallFile OpenWallForReading(door::Door& door);
// The next entry in file order; false at the end of the wall.
bool ReadNextEntry(door::Door& door, WallFile& wall, WallEntry& entry);
// True when no further byte follows (a partial record still counts as one to read).
bool AtWallEnd(door::Door& door, WallFile& wall);
void CloseWall(door::Door& door, WallFile& wall);

struct CallerLookup {
  bool found = false;
  int index = 0;    // counted from 0, when found
  WallEntry entry;  // the caller's old entry, when found
};

// Everything a save will need, before the caller types: opens the wall (created empty
// when it is missing, never through a link: a linked wall is opened at its file, and a
// link that points nowhere fails), reads it whole (so a wall cut off past the caller's
// entry fails now, not at the save), finds the caller's entry by its name as a record
// stores it (its first 35 bytes, ignoring the case of a-z), and makes sure the work file
// can be made beside the wall's file. On failure the wall is closed and unchanged.
FileResult PrepareSave(door::Door& door, WallFile& wall, CallerLookup& lookup);

// The entry the caller is about to write, stamped now: a new one, or the caller's own
// old entry with the new date, time and place. The lines are left for the caller.
WallEntry EntryToWrite(door::Door& door, const CallerLookup& lookup);

// Saves `entry` (with its new lines) as the newest of the wall and closes the wall.
// Under an exclusive lock on the wall the caller's entry is looked up again, so entries
// other nodes saved since the first lookup are kept and the caller never appears twice.
// A save that fails (a full disk, a failing one) leaves the wall as it was and no work
// file behind.
FileResult SaveEntry(door::Door& door, WallFile& wall, const WallEntry& entry);

}  // namespace wall
