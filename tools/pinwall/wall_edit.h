// The sysop tool's work on a wall file named by its path. Reading takes the file as it
// is, as the door's readers do; every change goes through the same lock and the same
// replacement in one step as the door's saves, so a door saving at the same moment on
// another node loses nothing. While another program holds the lock, a change waits
// with `waitAMoment` (see LockCurrentWall).
#pragma once

#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "wall/wall_record.h"
#include "wall/wall_replace.h"

namespace pinwall {

// The whole file, whatever it holds.
wall::FileResult ReadWallBytes(pc::DosFiles& files, const std::string& path, std::string& bytes);

// The records of a wall's bytes; a cut-off record at the end fails as it does for the
// door, with the error "read past the end".
int SplitRecords(const std::string& bytes, std::vector<wall::EntryBytes>& records);

// Removes entry `number` (1 = the newest), keeping the others byte for byte. `count`
// gets the number of entries the wall held; with no entry `number` the wall stays as it
// is. A wall whose last record is cut off fails as it does for the door's readers.
wall::FileResult DeleteEntry(pc::DosFiles& files, const std::string& path, size_t number,
                             size_t& count, const wall::LockWait& waitAMoment);

// Keeps the whole records of a wall whose length is no multiple of the record size,
// byte for byte, and drops the cut-off bytes at its end; `kept` gets the number of
// whole records, `dropped` the number of bytes dropped (0: the wall stays as it is).
wall::FileResult TrimWall(pc::DosFiles& files, const std::string& path, size_t& kept,
                          size_t& dropped, const wall::LockWait& waitAMoment);

// The wall becomes `entries`, whatever it held; a missing wall is created.
wall::FileResult ReplaceWall(pc::DosFiles& files, const std::string& path,
                             const std::vector<wall::WallEntry>& entries,
                             const wall::LockWait& waitAMoment);

}  // namespace pinwall
