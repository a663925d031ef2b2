// Walls for tests: "pinbod.dat" written from entries and read back as entries.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "wall/wall_file.h"

namespace testing_support {

// Entries become fixed-size records laid end to end and are cut apart again at the same size. Both
// directions use a relative name, so the wall lies in whatever directory is current.
inline void WriteWall(const std::vector<wall::WallEntry>& entries) {
  std::string bytes;
  for (const wall::WallEntry& entry : entries) {
    wall::EntryBytes record = wall::EncodeEntry(entry);
    bytes.append(record.begin(), record.end());
  }
  ScratchDirectory::Write(std::string(wall::kWallFileName), bytes);
}

inline std::vector<wall::WallEntry> ReadWall() {
  std::string bytes = ScratchDirectory::Read(std::string(wall::kWallFileName));
  std::vector<wall::WallEntry> entries;
  // Only whole records count: at 492 bytes each, a 499-byte file gives one entry and its last 7
  // bytes are silently skipped. A missing file reads as empty and gives none.
  for (size_t at = 0; at + wall::kEntrySize <= bytes.size(); at += wall::kEntrySize) {
    wall::EntryBytes record;
    std::copy_n(bytes.begin() + at, wall::kEntrySize, record.begin());
    entries.push_back(wall::DecodeEntry(record));
  }
  return entries;
}

}  // namespace testing_support
