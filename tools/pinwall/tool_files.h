// The files and streams a pinwall command reads and writes; every failure ends the
// command with a Failure naming the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wall/wall_replace.h"

namespace pinwall {

// Fails when the wall could not be read or written, in words for the sysop.
void CheckWallResult(const wall::FileResult& result);

void WriteStandardOutput(std::string_view bytes);
// The file `path`, created or emptied first; standard output when there is none.
void WriteOutput(const std::optional<std::string>& path, std::string_view bytes);
// The file `path` replaced in one step by one holding `bytes` (made as a new file would
// be, with the umask's permissions), so that a web server serving it meanwhile gives
// out the old file or the new one, never a part.
void PublishFile(const std::string& path, std::string_view bytes);
// The whole file `path`, or standard input when there is none.
std::string ReadInput(const std::optional<std::string>& path);

}  // namespace pinwall
