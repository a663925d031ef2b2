// The one-line heading of an entry, and a stored entry as the readers see it; shared by
// the wall door and the viewer.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "wall/wall_file.h"

namespace wall {

// "在 <date> <time> 的时候, <name> 说 ": at <date> <time>, <name> said.
std::string EntryStamp(std::string_view date, std::string_view time, std::string_view name);

struct ShownEntry {
  std::string stamp;  // with the writer's name in name case
  std::array<std::string, kLineCount> lines;
};

// What a reader is sent of a stored entry. An old wall (or one written by another tool)
// may hold control bytes, which are shown as glyphs: no caller's bytes ever steer
// another caller's terminal.
ShownEntry ShownForReaders(const WallEntry& entry);

}  // namespace wall
