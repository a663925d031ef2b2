// The BBS drop files: the file of the configured BBS type is found, announced and read
// here, its parser fills the configuration, and ReadDropFile normalises what it left.
#pragma once

namespace door {

struct Door;

// Runs the reader (or the maintenance log-on) for bbsType, as its row in
// drop_file_formats.h says, then upper-cases the caller's names and caps minutesAllowed at
// maxTime; after the local log-on it does only the latter. A drop file that
// cannot be opened ends the program through FatalStartError.
void ReadDropFile(Door& door);

}  // namespace door
