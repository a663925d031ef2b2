// Replacing the wall in one step, shared by every program that writes it (the door's
// saves and the sysop's tool): under an exclusive lock on the wall, the whole new wall
// goes to "temp.dat" beside it, reaches the disk, and takes the wall's place by rename.
// A writer that waited for the lock works on the wall the holder left, so no save is
// lost. Failures come back as the file and its DOS error number; each program reports
// them its own way.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/pc/dos_files.h"
#include "wall/wall_record.h"

namespace wall {

inline constexpr std::string_view kTempFileName = "temp.dat";

// How a step of the write path failed: the file and its DOS error number.
struct FileResult {
  std::string file;  // the file that failed; empty on success
  int error = 0;     // a DOS error number, 0 on success
};

// "pinbod.dat" while a path works on it; closed when the wall file object goes, however
// the program ends.
class WallFile {
 public:
  WallFile(pc::DosFiles& files, pc::DosFiles::Handle handle) : files_(&files), handle_(handle) {}
  explicit WallFile(pc::DosFiles& files) : WallFile(files, kClosed) {}  // not open yet
  WallFile(WallFile&& other) noexcept;
  WallFile& operator=(WallFile&& other) noexcept;
  ~WallFile();

  pc::DosFiles::Handle handle() const { return handle_; }
  int Close();  // a DOS error number, 0 when closed well

 private:
  static constexpr pc::DosFiles::Handle kClosed = -1;
  pc::DosFiles* files_;
  pc::DosFiles::Handle handle_;
};

// "temp.dat" in the directory of `wallPath`.
std::string TempPathFor(const std::string& wallPath);

// Whether the work file for `wallPath` could be made now, beside the wall's file (a link
// at the wall's name is followed to it), touching nothing: another node may be writing it.
FileResult CheckTempCanBeMade(pc::DosFiles& files, const std::string& wallPath);

// How a program waits while another holds the wall's lock: called before each new try;
// false gives up.
using LockWait = std::function<bool()>;

// Locks the file that is `wallPath` now, `wall` being open on it, never blocking: while
// another program holds the lock, `waitAMoment` is called between tries; when it gives
// up, the wall fails with kLockViolation, untouched. A save that held the lock
// meanwhile may have put a new file in its place; that one is then opened (created when
// it has gone) and locked in turn.
FileResult LockCurrentWall(pc::DosFiles& files, const std::string& wallPath, WallFile& wall,
                           const LockWait& waitAMoment);

// The next wall while it is written; removed again unless it took the wall's place, so
// a failed replacement leaves nothing of its own behind.
class TempWall {
 public:
  TempWall(pc::DosFiles& files, std::string wallPath);
  TempWall(const TempWall&) = delete;
  TempWall& operator=(const TempWall&) = delete;
  ~TempWall();

  // Creates the file afresh beside the wall's file (a link at the wall's name is
  // followed to it); a link planted at the work file's name is never followed.
  FileResult Create();
  FileResult Append(const EntryBytes& bytes);
  // Whole and on the disk before it takes the wall's place (keeping the wall's
  // permissions): a crash at any moment leaves the old wall or the new one, never a part.
  FileResult Commit();

 private:
  static constexpr pc::DosFiles::Handle kClosed = -1;
  FileResult Result(const std::string& file, int error) const;

  pc::DosFiles& files_;
  std::string wallPath_, tempPath_;
  pc::DosFiles::Handle handle_ = kClosed;
  bool created_ = false;
  bool committed_ = false;
};

}  // namespace wall
