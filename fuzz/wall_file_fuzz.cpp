// The wall file on an arbitrary pinbod.dat: every entry read and decoded as the readers
// do, the caller looked up, and (when the input's first byte has bit 1 set) the caller's
// entry saved. The caller is JOHN SMITH, or with bit 0 set the writer of the wall's last
// whole record, so that both a new entry and a replaced one are saved. The rest of the
// input is the wall. A save must leave a wall of whole records, the caller's entry first,
// and no more than 20 records unless the wall held more already.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "door/config/drop_file_fields.h"
#include "door/text/text.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"
#include "tests/support/wall_files.h"
#include "wall/wall_file.h"

namespace {

using testing_support::ScratchDirectory;

constexpr uint8_t kLastWriterCalls = 1;
constexpr uint8_t kCallerSaves = 2;

// The caller whose name the record at the wall's end holds, split as a drop file would.
door::NameParts LastWriter(std::string_view wall) {
  if (wall.size() < wall::kEntrySize) return {"JOHN", "SMITH"};
  wall::EntryBytes record;
  size_t last = (wall.size() / wall::kEntrySize - 1) * wall::kEntrySize;
  std::copy_n(wall.begin() + static_cast<ptrdiff_t>(last), wall::kEntrySize, record.begin());
  return door::SplitName(wall::DecodeEntry(record).name);
}

void CheckSavedWall(door::Door& door, size_t recordsBefore) {
  std::string bytes = ScratchDirectory::Read(std::string(wall::kWallFileName));
  auto entries = testing_support::ReadWall();
  if (bytes.size() % wall::kEntrySize != 0 || entries.empty() ||
      entries.size() > std::max<size_t>(wall::kEntriesKept, recordsBefore) ||
      door::UpperCaseText(entries.front().name) !=
          door::UpperCaseText(wall::CallerName(door).substr(0, wall::kNameCapacity)))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDirectory directory;
  if (size == 0) return 0;
  uint8_t flags = data[0];
  std::string_view wallBytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  ScratchDirectory::Write(std::string(wall::kWallFileName), std::string(wallBytes));
  std::filesystem::remove(std::string(wall::kTempFileName));

  testing_support::TestDoor t;
  door::NameParts caller =
      (flags & kLastWriterCalls) != 0 ? LastWriter(wallBytes) : door::NameParts{"JOHN", "SMITH"};
  t.door.config.caller.userFirstName = caller.first;
  t.door.config.caller.userLastName = caller.last;

  bool saved = false;
  t.machine.RunProgram([&] {
    wall::WallFile reading = wall::OpenWallForReading(t.door);
    wall::WallEntry entry;
    while (!wall::AtWallEnd(t.door, reading)) wall::ReadNextEntry(t.door, reading, entry);
    wall::CloseWall(t.door, reading);

    wall::WallFile writing(t.door.pc.files());
    wall::CallerLookup lookup;
    if (wall::PrepareSave(t.door, writing, lookup).error != 0) return;
    if ((flags & kCallerSaves) == 0) return wall::CloseWall(t.door, writing);
    wall::WallEntry written = wall::EntryToWrite(t.door, lookup);
    written.lines = {"line one", "", "line three", "", ""};
    saved = wall::SaveEntry(t.door, writing, written).error == 0;
  });
  if (saved) CheckSavedWall(t.door, wallBytes.size() / wall::kEntrySize);
  return 0;
}
