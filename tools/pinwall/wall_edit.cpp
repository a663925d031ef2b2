#include "tools/pinwall/wall_edit.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace pinwall {

namespace {

// From the current position to the end of the file.
int ReadRest(pc::DosFiles& files, pc::DosFiles::Handle handle, std::string& bytes) {
  bytes.clear();
  char buffer[4096];
  for (;;) {
    size_t got = 0;
    if (int error = files.Read(handle, buffer, sizeof buffer, got)) return error;
    bytes.append(buffer, got);
    // A read that comes back short marks the end of the file. A file of exactly 4096 bytes fills
    // the buffer once and needs a second read, which gets 0 bytes.
    if (got < sizeof buffer) return 0;
  }
}

// Under the wall's lock, `change` turns the wall's bytes into the new wall's records, or
// gives nothing to leave the wall as it is. `create`: a missing wall is made (empty).
using WallChange = std::function<std::optional<std::vector<wall::EntryBytes>>(const std::string&)>;

wall::FileResult ChangeWall(pc::DosFiles& files, const std::string& path, bool create,
                            const wall::LockWait& waitAMoment, const WallChange& change) {
  pc::DosFiles::Handle handle = -1;
  int error = create ? files.OpenOrCreate(path, handle) : files.OpenReadWrite(path, handle);
  if (error != 0) return {path, error};
  wall::WallFile wall(files, handle);
  if (wall::FileResult locked = wall::LockCurrentWall(files, path, wall, waitAMoment);
      locked.error != 0)
    return locked;

  std::string bytes;
  if (int error = ReadRest(files, wall.handle(), bytes)) return {path, error};
  if (std::optional<std::vector<wall::EntryBytes>> next = change(bytes)) {
    wall::TempWall temp(files, path);
    if (wall::FileResult result = temp.Create(); result.error != 0) return result;
    for (const wall::EntryBytes& record : *next)
      if (wall::FileResult result = temp.Append(record); result.error != 0) return result;
    if (wall::FileResult result = temp.Commit(); result.error != 0) return result;
  }
  // Closing the wall lets the next writer in, onto the new wall.
  if (int error = wall.Close()) return {path, error};
  return {};
}

}  // namespace

wall::FileResult ReadWallBytes(pc::DosFiles& files, const std::string& path, std::string& bytes) {
  pc::DosFiles::Handle handle = -1;
  if (int error = files.OpenRead(path, handle)) return {path, error};
  wall::WallFile wall(files, handle);
  if (int error = ReadRest(files, handle, bytes)) return {path, error};
  if (int error = wall.Close()) return {path, error};
  return {};
}

int SplitRecords(const std::string& bytes, std::vector<wall::EntryBytes>& records) {
  // Checked before the resize, so on this error `records` stays as the caller passed it.
  if (bytes.size() % wall::kEntrySize != 0) return pc::DosFiles::kReadPastEnd;
  records.resize(bytes.size() / wall::kEntrySize);
  for (size_t record = 0; record < records.size(); ++record)
    std::copy_n(bytes.begin() + record * wall::kEntrySize, wall::kEntrySize,
                records[record].begin());
  return 0;
}

wall::FileResult DeleteEntry(pc::DosFiles& files, const std::string& path, size_t number,
                             size_t& count, const wall::LockWait& waitAMoment) {
  int splitError = 0;
  wall::FileResult result =
      ChangeWall(files, path, false, waitAMoment, [&](const std::string& bytes) {
        std::optional<std::vector<wall::EntryBytes>> next;
        std::vector<wall::EntryBytes> records;
        splitError = SplitRecords(bytes, records);
        count = records.size();
        if (splitError != 0 || number < 1 || number > count) return next;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(number - 1));
        next = std::move(records);
        return next;
      });
  if (result.error == 0 && splitError != 0) return {path, splitError};
  return result;
}

wall::FileResult TrimWall(pc::DosFiles& files, const std::string& path, size_t& kept,
                          size_t& dropped, const wall::LockWait& waitAMoment) {
  return ChangeWall(files, path, false, waitAMoment, [&](const std::string& bytes) {
    std::optional<std::vector<wall::EntryBytes>> next;
    dropped = bytes.size() % wall::kEntrySize;
    std::vector<wall::EntryBytes> records;
    SplitRecords(bytes.substr(0, bytes.size() - dropped), records);
    kept = records.size();
    if (dropped != 0) next = std::move(records);
    return next;
  });
}

wall::FileResult ReplaceWall(pc::DosFiles& files, const std::string& path,
                             const std::vector<wall::WallEntry>& entries,
                             const wall::LockWait& waitAMoment) {
  std::vector<wall::EntryBytes> records;
  for (const wall::WallEntry& entry : entries) records.push_back(wall::EncodeEntry(entry));
  // The old wall is not read: a broken one is replaced as well.
  return ChangeWall(files, path, true, waitAMoment, [&](const std::string&) { return records; });
}

}  // namespace pinwall
