#include "wall/wall_replace.h"

#include <utility>

namespace wall {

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

std::string TempPathFor(const std::string& wallPath) {
  size_t slash = wallPath.find_last_of('/');
  // The slash is kept: "a/pinbod.dat" gives "a/temp.dat", a bare name just "temp.dat".
  std::string directory = slash == std::string::npos ? "" : wallPath.substr(0, slash + 1);
  return directory + std::string(kTempFileName);
}

FileResult CheckTempCanBeMade(pc::DosFiles& files, const std::string& wallPath) {
  std::string target;
  if (int error = files.FollowLinks(wallPath, target)) return {wallPath, error};
  std::string tempPath = TempPathFor(target);
  if (int error = files.CanCreateFresh(tempPath)) return {tempPath, error};
  return {};
}

FileResult LockCurrentWall(pc::DosFiles& files, const std::string& wallPath, WallFile& wall,
                           const LockWait& waitAMoment) {
  for (;;) {
    bool taken = false;
    if (int error = files.TryLockExclusive(wall.handle(), taken)) return {wallPath, error};
    if (!taken) {
      if (!waitAMoment()) return {wallPath, pc::DosFiles::kLockViolation};
      continue;
    }
    if (files.SameFile(wall.handle(), wallPath)) return {};
    pc::DosFiles::Handle handle = -1;
    if (int error = files.OpenOrCreate(wallPath, handle)) return {wallPath, error};
    wall = WallFile(files, handle);
  }
}

TempWall::TempWall(pc::DosFiles& files, std::string wallPath)
    : files_(files), wallPath_(std::move(wallPath)) {}

TempWall::~TempWall() {
  if (handle_ != kClosed) files_.Close(handle_);
  // When Create failed, nothing is deleted: a file at that path is not this object's.
  if (created_ && !committed_) files_.Delete(tempPath_);
}

FileResult TempWall::Result(const std::string& file, int error) const {
  return error == 0 ? FileResult{} : FileResult{file, error};
}

FileResult TempWall::Create() {
  // A linked wall is replaced where its file is, beside it, and the link stays a link.
  std::string target;
  if (int error = files_.FollowLinks(wallPath_, target)) return Result(wallPath_, error);
  wallPath_ = std::move(target);
  tempPath_ = TempPathFor(wallPath_);
  int error = files_.CreateFresh(tempPath_, handle_);
  created_ = error == 0;
  return Result(tempPath_, error);
}

FileResult TempWall::Append(const EntryBytes& bytes) {
  return Result(tempPath_, files_.Write(handle_, bytes.data(), bytes.size()));
}

FileResult TempWall::Commit() {
  if (int error = files_.FlushToDisk(handle_)) return Result(tempPath_, error);
  // The handle is given up before the result is known, so the destructor cannot close it twice.
  if (int error = files_.Close(std::exchange(handle_, kClosed))) return Result(tempPath_, error);
  if (int error = files_.Replace(tempPath_, wallPath_)) return Result(wallPath_, error);
  committed_ = true;
  return {};
}

}  // namespace wall
