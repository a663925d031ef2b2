#include "wall/wall_file.h"

#include "charset/gbk.h"
#include "door/state/door.h"
#include "door/state/end_program.h"
#include "door/text/dos_error_text.h"
#include "door/text/text.h"
#include "platform/pc/machine.h"
#include "wall/wall_lock_wait.h"
#include "wall/wall_replace.h"

namespace wall {

namespace {

using pc::DosFiles;

std::string TwoDigits(int number) {
  return {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
}

// How long the failure's line stays in view: the program's end takes the sysop's view
// away, as after the start-up errors.
constexpr int kFailureShownMs = 2000;

// The sysop's one line about the failure; the caller is told nothing.
[[noreturn]] void FailOnFile(door::Door& door, std::string_view file, int error) {
  std::string line = door::FileErrorLine(file, error);
  pc::Console& console = door.pc.console();
  console.NewLine();
  console.Write(line);
  door.pc.DelayMs(kFailureShownMs);
  door::EndProgramWithNote(door, error, "file error", line);
}

void Check(door::Door& door, std::string_view file, int error) {
  if (error != 0) FailOnFile(door, file, error);
}

FileResult WallResult(int error) {
  return error == 0 ? FileResult{} : FileResult{std::string(kWallFileName), error};
}

// The next whole record: `read` is false at the end of the file, and a partial record
// is an error.
int ReadRecord(DosFiles& files, WallFile& wall, EntryBytes& bytes, bool& read) {
  size_t got = 0;
  if (int error = files.Read(wall.handle(), bytes.data(), bytes.size(), got)) return error;
  read = got != 0;
  return got == 0 || got == bytes.size() ? 0 : DosFiles::kReadPastEnd;
}

// The caller's old entry with the date, time and lines of the one just written.
WallEntry ReplacedEntry(const WallEntry& old, const WallEntry& written) {
  WallEntry entry = old;
  entry.date = written.date;
  entry.time = written.time;
  entry.place = std::string(kReplacedPlace);
  entry.lines = written.lines;
  return entry;
}

FileResult OpenWallForWriting(DosFiles& files, WallFile& wall) {
  DosFiles::Handle handle = -1;
  if (int error = files.OpenOrCreate(std::string(kWallFileName), handle)) return WallResult(error);
  wall = WallFile(files, handle);
  return {};
}

// Reads the whole wall from its first record; the caller's first record is the one found.
// As the record stores it: the whole characters within its 35 bytes.
std::string_view StoredName(std::string_view name) {
  return name.substr(0, gbk::WholeCharactersWithin(name, kNameCapacity));
}

FileResult FindCallerEntry(DosFiles& files, WallFile& wall, std::string_view callerName,
                           CallerLookup& lookup) {
  lookup = {};
  if (int error = files.Rewind(wall.handle())) return WallResult(error);
  // A long name is found again by what the record keeps of it; an entry of an older
  // wall may keep the first 35 bytes, a Chinese character cut in two.
  std::string wanted = door::UpperCaseText(StoredName(callerName));
  std::string wantedCut = door::UpperCaseText(callerName.substr(0, kNameCapacity));
  EntryBytes bytes;
  for (int index = 0;; ++index) {
    bool read = false;
    if (int error = ReadRecord(files, wall, bytes, read)) return WallResult(error);
    if (!read) return {};
    WallEntry entry = DecodeEntry(bytes);
    std::string name = door::UpperCaseText(entry.name);
    if (!lookup.found && (name == wanted || name == wantedCut)) lookup = {true, index, entry};
  }
}

// Appends up to `count` further records of the wall, byte for byte.
FileResult CopyRecords(DosFiles& files, WallFile& wall, TempWall& temp, int count) {
  EntryBytes bytes;
  for (int copied = 0; copied < count; ++copied) {
    bool read = false;
    if (int error = ReadRecord(files, wall, bytes, read)) return WallResult(error);
    if (!read) break;
    if (FileResult appended = temp.Append(bytes); appended.error != 0) return appended;
  }
  return {};
}

// The new wall: `entry` first, then the entries that stood before the caller's old
// version (at index `replaced`, -1 for a new caller), then at most 19 of those after it.
FileResult WriteNewWall(DosFiles& files, WallFile& wall, const WallEntry& entry, int replaced) {
  TempWall temp(files, std::string(kWallFileName));
  if (FileResult created = temp.Create(); created.error != 0) return created;
  if (FileResult first = temp.Append(EncodeEntry(entry)); first.error != 0) return first;
  if (int error = files.Rewind(wall.handle())) return WallResult(error);
  if (replaced >= 0) {
    if (FileResult before = CopyRecords(files, wall, temp, replaced); before.error != 0)
      return before;
    EntryBytes oldVersion;  // dropped
    bool read = false;
    if (int error = ReadRecord(files, wall, oldVersion, read)) return WallResult(error);
  }
  if (FileResult after = CopyRecords(files, wall, temp, kEntriesKept - 1); after.error != 0)
    return after;
  return temp.Commit();
}

}  // namespace

std::string DateText(door::Door& door) {
  pc::Date today = door.pc.Today();
  return TwoDigits(today.month) + "-" + TwoDigits(today.day) + "-" + TwoDigits(today.year % 100);
}

std::string TimeText(door::Door& door) {
  pc::TimeOfDay now = door.pc.Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
}

std::string CallerName(door::Door& door) {
  return door::NameCase(door.config.caller.userFirstName + " " + door.config.caller.userLastName);
}

bool WallExists(door::Door& door) {
  DosFiles& files = door.pc.files();
  // A link that points nowhere is the sysop's error, not a missing wall.
  std::string target;
  Check(door, kWallFileName, files.FollowLinks(std::string(kWallFileName), target));
  DosFiles::Handle handle = -1;
  int error = files.OpenRead(target, handle);
  if (error == DosFiles::kFileNotFound || error == DosFiles::kPathNotFound) return false;
  Check(door, kWallFileName, error);
  Check(door, kWallFileName, files.Close(handle));
  return true;
}

WallFile OpenWallForReading(door::Door& door) {
  DosFiles::Handle handle = -1;
  Check(door, kWallFileName, door.pc.files().OpenRead(std::string(kWallFileName), handle));
  return WallFile(door.pc.files(), handle);
}

bool ReadNextEntry(door::Door& door, WallFile& wall, WallEntry& entry) {
  EntryBytes bytes;
  bool read = false;
  Check(door, kWallFileName, ReadRecord(door.pc.files(), wall, bytes, read));
  if (read) entry = DecodeEntry(bytes);
  return read;
}

bool AtWallEnd(door::Door& door, WallFile& wall) {
  bool atEnd = true;
  Check(door, kWallFileName, door.pc.files().AtEnd(wall.handle(), atEnd));
  return atEnd;
}

void CloseWall(door::Door& door, WallFile& wall) {
  Check(door, kWallFileName, wall.Close());
}

FileResult PrepareSave(door::Door& door, WallFile& wall, CallerLookup& lookup) {
  DosFiles& files = door.pc.files();
  FileResult result = OpenWallForWriting(files, wall);
  if (result.error == 0) result = FindCallerEntry(files, wall, CallerName(door), lookup);
  if (result.error == 0) result = CheckTempCanBeMade(files, std::string(kWallFileName));
  if (result.error != 0) wall.Close();
  return result;
}

WallEntry EntryToWrite(door::Door& door, const CallerLookup& lookup) {
  WallEntry stamp;
  stamp.name = StoredName(CallerName(door));
  stamp.date = DateText(door);
  stamp.time = TimeText(door);
  return lookup.found ? ReplacedEntry(lookup.entry, stamp) : stamp;
}

FileResult SaveEntry(door::Door& door, WallFile& wall, const WallEntry& entry) {
  DosFiles& files = door.pc.files();
  FileResult result = LockCurrentWall(files, std::string(kWallFileName), wall, DoorLockWait(door));
  // Looked up again under the lock: the index found before the caller typed may be
  // stale, and the caller may have saved on another node meanwhile.
  CallerLookup current;
  if (result.error == 0) result = FindCallerEntry(files, wall, CallerName(door), current);
  if (result.error == 0)
    result = current.found
                 ? WriteNewWall(files, wall, ReplacedEntry(current.entry, entry), current.index)
                 : WriteNewWall(files, wall, entry, -1);
  // Closing lets the next writer in. The old wall was only read, so its close loses
  // nothing, whatever it says.
  wall.Close();
  return result;
}

}  // namespace wall
