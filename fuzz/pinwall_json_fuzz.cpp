// The sysop tool's wall documents. With the input's first byte even, the rest is a JSON
// document to import; with it odd, the rest is a pinbod.dat whose whole records are
// exported. Whatever imports must export and import again to the same entries, so that
// a wall goes out and comes back byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tools/pinwall/json_parser.h"
#include "tools/pinwall/wall_json.h"
#include "wall/wall_file.h"

namespace {

bool SameEntries(const std::vector<wall::WallEntry>& a, const std::vector<wall::WallEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const wall::WallEntry& x, const wall::WallEntry& y) {
                      return x.name == y.name && x.date == y.date && x.time == y.time &&
                             x.place == y.place && x.lines == y.lines;
                    });
}

std::vector<wall::WallEntry> DecodeWall(std::string_view bytes) {
  std::vector<wall::WallEntry> entries;
  for (size_t at = 0; at + wall::kEntrySize <= bytes.size(); at += wall::kEntrySize) {
    wall::EntryBytes record;
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(at), wall::kEntrySize, record.begin());
    entries.push_back(wall::DecodeEntry(record));
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<wall::WallEntry> entries;
  try {
    entries = (data[0] & 1) == 0 ? pinwall::WallFromJson(rest) : DecodeWall(rest);
  } catch (const pinwall::JsonError&) {
    return 0;
  }
  std::vector<wall::WallEntry> again;
  try {
    again = pinwall::WallFromJson(pinwall::WallToJson(entries));
  } catch (const pinwall::JsonError&) {
    // A wall of records may hold what no document may (a caller twice, more than 20).
    if ((data[0] & 1) == 0) std::abort();
    return 0;
  }
  if (!SameEntries(entries, again)) std::abort();
  return 0;
}
