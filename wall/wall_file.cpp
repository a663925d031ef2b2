#include "wall/wall_file.h"

#include <algorithm>
#include <utility>

#include "door/door.h"
#include "door/session/farewell.h"
#include "door/text/dos_error_text.h"
#include "door/text/text.h"
#include "wall/wall_lock_wait.h"
#include "wall/wall_replace.h"

namespace wall {

namespace {

using pc::DosFiles;

void PutText(EntryBytes& bytes, RecordField field, std::string_view text) {
  size_t length = std::min(text.size(), field.capacity);
  bytes[field.offset] = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + field.offset + 1);
}

std::string GetText(const EntryBytes& bytes, RecordField field) {
  size_t length = std::min<size_t>(bytes[field.offset], field.capacity);
  return std::string(bytes.begin() + field.offset + 1, bytes.begin() + field.offset + 1 + length);
}

std::string TwoDigits(int number) {
  return {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
}

// How long the failure's line stays in view: the program's end takes the sysop's view
// away, as after the start-up errors.
constexpr int kFailureShownMs = 2000;

// The sysop's one line about the failure; the caller is told nothing.
[[noreturn]] void FailOnFile(door::Door& door, std::string_view file, int error) {
  std::string line = std::string(file) + ": " + std::string(door::DosErrorText(error)) +
                     " (error " + std::to_string(error) + ")";
  pc::Console& console = door.pc.console();
  console.NewLine();
  console.Write(line);
  door.pc.DelayMs(kFailureShownMs);
  door::EndProgramWithNote(door, error, "file error", line);
}

void Check(door::Door& door, std::string_view file, int error) {
  if (error != 0) FailOnFile(door, file, error);
}

// The next whole record; false at the end of the file.
bool ReadNextRecord(door::Door& door, WallFile& wall, EntryBytes& bytes) {
  size_t got = 0;
  Check(door, kWallFileName, door.pc.files().Read(wall.handle(), bytes.data(), bytes.size(), got));
  if (got == 0) return false;
  if (got < bytes.size()) FailOnFile(door, kWallFileName, DosFiles::kReadPastEnd);
  return true;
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

void Check(door::Door& door, const FileResult& result) {
  if (result.error != 0) FailOnFile(door, result.file, result.error);
}

// "temp.dat" while a save writes it; for the door every failure is fatal.
class TempFile {
 public:
  explicit TempFile(door::Door& door)
      : door_(door), temp_(door.pc.files(), std::string(kWallFileName)) {
    Check(door_, temp_.Create());
  }
  void Append(const EntryBytes& bytes) { Check(door_, temp_.Append(bytes)); }
  void Commit() { Check(door_, temp_.Commit()); }

 private:
  door::Door& door_;
  TempWall temp_;
};

// Appends up to `count` further records of the wall, byte for byte.
void CopyRecords(door::Door& door, WallFile& wall, TempFile& temp, int count) {
  EntryBytes bytes;
  for (int copied = 0; copied < count && ReadNextRecord(door, wall, bytes); ++copied)
    temp.Append(bytes);
}

// The new entry first, then the 19 newest old entries in their order.
void SaveNewEntry(door::Door& door, WallFile& wall, const WallEntry& entry) {
  TempFile temp(door);
  temp.Append(EncodeEntry(entry));
  Check(door, kWallFileName, door.pc.files().Rewind(wall.handle()));
  CopyRecords(door, wall, temp, kEntriesKept - 1);
  temp.Commit();
}

// The replaced entry first, then the entries that stood before its old version, then
// at most 19 of those after it.
void SaveReplacedEntry(door::Door& door, WallFile& wall, const WallEntry& entry, int index) {
  TempFile temp(door);
  temp.Append(EncodeEntry(entry));
  Check(door, kWallFileName, door.pc.files().Rewind(wall.handle()));
  CopyRecords(door, wall, temp, index);
  EntryBytes oldVersion;
  ReadNextRecord(door, wall, oldVersion);  // dropped
  CopyRecords(door, wall, temp, kEntriesKept - 1);
  temp.Commit();
}

}  // namespace

EntryBytes EncodeEntry(const WallEntry& entry) {
  EntryBytes bytes{};
  PutText(bytes, kNameField, entry.name);
  PutText(bytes, kDateField, entry.date);
  PutText(bytes, kTimeField, entry.time);
  PutText(bytes, kPlaceField, entry.place);
  for (int line = 0; line < kLineCount; ++line) PutText(bytes, LineField(line), entry.lines[line]);
  return bytes;
}

WallEntry DecodeEntry(const EntryBytes& bytes) {
  WallEntry entry;
  entry.name = GetText(bytes, kNameField);
  entry.date = GetText(bytes, kDateField);
  entry.time = GetText(bytes, kTimeField);
  entry.place = GetText(bytes, kPlaceField);
  for (int line = 0; line < kLineCount; ++line) entry.lines[line] = GetText(bytes, LineField(line));
  return entry;
}

std::string DateText(door::Door& door) {
  pc::Date today = door.pc.Today();
  return TwoDigits(today.month) + "-" + TwoDigits(today.day) + "-" + TwoDigits(today.year % 100);
}

std::string TimeText(door::Door& door) {
  pc::TimeOfDay now = door.pc.Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
}

std::string CallerName(door::Door& door) {
  return door::NameCase(door.config.userFirstName + " " + door.config.userLastName);
}

WallFile::WallFile(WallFile&& other) noexcept
    : files_(other.files_), handle_(std::exchange(other.handle_, kClosed)) {}

WallFile& WallFile::operator=(WallFile&& other) noexcept {
  if (this != &other) {
    Close();
    files_ = other.files_;
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

WallFile::~WallFile() {
  Close();
}

int WallFile::Close() {
  if (handle_ == kClosed) return 0;
  return files_->Close(std::exchange(handle_, kClosed));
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

WallFile OpenWallForWriting(door::Door& door) {
  DosFiles::Handle handle = -1;
  Check(door, kWallFileName, door.pc.files().OpenOrCreate(std::string(kWallFileName), handle));
  return WallFile(door.pc.files(), handle);
}

bool ReadNextEntry(door::Door& door, WallFile& wall, WallEntry& entry) {
  EntryBytes bytes;
  if (!ReadNextRecord(door, wall, bytes)) return false;
  entry = DecodeEntry(bytes);
  return true;
}

bool AtWallEnd(door::Door& door, WallFile& wall) {
  bool atEnd = true;
  Check(door, kWallFileName, door.pc.files().AtEnd(wall.handle(), atEnd));
  return atEnd;
}

void CloseWall(door::Door& door, WallFile& wall) {
  Check(door, kWallFileName, wall.Close());
}

CallerLookup FindCallerEntry(door::Door& door, WallFile& wall, std::string_view callerName) {
  Check(door, kWallFileName, door.pc.files().Rewind(wall.handle()));
  // As the record stores it: a long name is found again by its first 35 bytes.
  std::string wanted = door::UpperCaseText(callerName.substr(0, kNameCapacity));
  WallEntry entry;
  for (int index = 0; ReadNextEntry(door, wall, entry); ++index) {
    if (door::UpperCaseText(entry.name) == wanted) return CallerLookup{true, index, entry};
  }
  return CallerLookup{};
}

WallEntry EntryToWrite(door::Door& door, const CallerLookup& lookup) {
  WallEntry stamp;
  stamp.name = CallerName(door).substr(0, kNameCapacity);
  stamp.date = DateText(door);
  stamp.time = TimeText(door);
  return lookup.found ? ReplacedEntry(lookup.entry, stamp) : stamp;
}

void SaveEntry(door::Door& door, WallFile& wall, const WallEntry& entry) {
  Check(door,
        LockCurrentWall(door.pc.files(), std::string(kWallFileName), wall, DoorLockWait(door)));
  // Looked up again under the lock: the index found before the caller typed may be
  // stale, and the caller may have saved on another node meanwhile.
  CallerLookup current = FindCallerEntry(door, wall, CallerName(door));
  if (current.found)
    SaveReplacedEntry(door, wall, ReplacedEntry(current.entry, entry), current.index);
  else
    SaveNewEntry(door, wall, entry);
  CloseWall(door, wall);
}

}  // namespace wall
