#include "platform/pc/dos_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace pc {

namespace {

constexpr int kLargestErrorNumber = 255;

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ParentDirectoryExists(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;  // the current directory
  return IsDirectory(slash == 0 ? "/" : path.substr(0, slash));
}

// As DOS tells them apart: a missing file in a missing directory is "path not found".
int PathError(const std::string& path, int error) {
  if (error == ENOENT && !ParentDirectoryExists(path)) return DosFiles::kPathNotFound;
  return DosErrorFromErrno(error);
}

bool NameExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The one entry of `directory` whose name differs from `name` at most in letter case;
// `name` itself when there is none, or more than one.
std::string MatchIgnoringCase(const std::string& directory, const std::string& name) {
  std::error_code error;  // an unreadable directory has no entries to match
  std::string match;
  int matches = 0;
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string entryName = entry->path().filename().string();
    if (!SameIgnoringCase(entryName, name)) continue;
    match = entryName;
    ++matches;
  }
  return matches == 1 ? match : name;
}

// A DOS path on a Linux disk: BBS packages and the sysop write names in any letter case
// and with backslashes. A path that names something exactly is taken as it is.
std::string ResolveDosPath(const std::string& path) {
  if (NameExists(path)) return path;
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  std::string resolved;
  size_t start = 0;
  if (slashed.starts_with('/')) {
    resolved = "/";
    start = 1;
  }
  for (;;) {
    size_t end = std::min(slashed.find('/', start), slashed.size());
    std::string component = slashed.substr(start, end - start);
    if (!component.empty() && !NameExists(resolved + component))
      component = MatchIgnoringCase(resolved.empty() ? "." : resolved, component);
    resolved += component;
    if (end == slashed.size()) return resolved;
    resolved += '/';
    start = end + 1;
  }
}

// What a failed read or write tells: the disk's own input/output error as DOS names it.
int ReadError(int error) {
  return error == EIO ? DosFiles::kReadFault : DosErrorFromErrno(error);
}

int WriteError(int error) {
  return error == EIO ? DosFiles::kWriteFault : DosErrorFromErrno(error);
}

int OpenDescriptor(const std::string& path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return DosFiles::kFileNotFound;
    case ENOTDIR:
      return DosFiles::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return DosFiles::kAccessDenied;
    case EROFS:
      return DosFiles::kWriteProtected;
    case EIO:
      return DosFiles::kGeneralFailure;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return DosFiles::kWriteFailed;
    default:
      // An errno that would read as one of the numbers above is no longer itself.
      for (int dosError :
           {DosFiles::kPathNotFound, DosFiles::kWriteProtected, DosFiles::kWriteFault,
            DosFiles::kReadFault, DosFiles::kGeneralFailure, DosFiles::kLockViolation,
            DosFiles::kReadPastEnd, DosFiles::kWriteFailed})
        if (error == dosError) return DosFiles::kGeneralFailure;
      return error >= 1 && error <= kLargestErrorNumber ? error : kLargestErrorNumber;
  }
}

DosFiles::~DosFiles() {
  for (Handle handle : open_) ::close(handle);
}

int DosFiles::Open(const std::string& path, int flags, Handle& handle) {
  // O_NONBLOCK: a FIFO or a device opens at once instead of waiting for its other end,
  // and is then refused. O_NOCTTY: a terminal is never made the program's own.
  int descriptor = OpenDescriptor(path, flags | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return PathError(path, errno);
  // Only a plain file is a file here: DOS never opened a directory, and a FIFO or a
  // device would make the program wait on it for good.
  struct stat status {};
  int error = 0;
  if (::fstat(descriptor, &status) != 0)
    error = DosErrorFromErrno(errno);
  else if (!S_ISREG(status.st_mode))
    error = kAccessDenied;
  else if (::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
    error = DosErrorFromErrno(errno);
  if (error != 0) {
    ::close(descriptor);
    return error;
  }
  open_.insert(descriptor);
  handle = descriptor;
  return 0;
}

int DosFiles::OpenRead(const std::string& path, Handle& handle) {
  return Open(ResolveDosPath(path), O_RDONLY, handle);
}

int DosFiles::OpenReadWrite(const std::string& path, Handle& handle) {
  return Open(path, O_RDWR, handle);
}

int DosFiles::OpenOrCreate(const std::string& path, Handle& handle) {
  std::string target;
  if (int error = FollowLinks(path, target)) return error;
  // O_NOFOLLOW: a link that appears at the name meanwhile fails the open; nothing is
  // ever created through a link.
  return Open(target, O_RDWR | O_CREAT | O_NOFOLLOW, handle);
}

int DosFiles::FollowLinks(const std::string& path, std::string& target) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
    target = path;  // what is, or is not, at the name is for the open to report
    return 0;
  }
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error) return DosErrorFromErrno(error.value());  // a link that points nowhere: 2
  target = real.string();
  return 0;
}

int DosFiles::CreateFresh(const std::string& path, Handle& handle) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return PathError(path, errno);
  // O_EXCL with O_NOFOLLOW: whatever appears at the name meanwhile, even a symbolic
  // link, makes the creation fail instead of being written through.
  return Open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, handle);
}

int DosFiles::CanCreateFresh(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  // As this program's own user and group, the ones a creation is made with.
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return PathError(path, errno);
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return kAccessDenied;
  return 0;
}

int DosFiles::Close(Handle handle) {
  if (open_.erase(handle) == 0) return DosErrorFromErrno(EBADF);
  // Linux releases the descriptor even when close reports EINTR, so it is not retried.
  if (::close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return 0;
}

int DosFiles::Read(Handle handle, void* buffer, size_t count, size_t& got) {
  auto* bytes = static_cast<char*>(buffer);
  got = 0;
  while (got < count) {
    ssize_t n = ::read(handle, bytes + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadError(errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int DosFiles::ReadExactly(Handle handle, void* buffer, size_t count) {
  size_t got = 0;
  int error = Read(handle, buffer, count, got);
  if (error != 0) return error;
  return got == count ? 0 : kReadPastEnd;
}

int DosFiles::Write(Handle handle, const void* buffer, size_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteError(errno);
    }
    if (n == 0) return kWriteFailed;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int DosFiles::AtEnd(Handle handle, bool& atEnd) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return DosErrorFromErrno(errno);
  off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) return DosErrorFromErrno(errno);
  atEnd = position >= status.st_size;
  return 0;
}

int DosFiles::Rewind(Handle handle) {
  return ::lseek(handle, 0, SEEK_SET) < 0 ? DosErrorFromErrno(errno) : 0;
}

int DosFiles::Delete(const std::string& path) {
  return ::unlink(path.c_str()) != 0 ? PathError(path, errno) : 0;
}

bool DosFiles::Exists(const std::string& path) {
  Handle handle = -1;
  if (OpenRead(path, handle) != 0) return false;
  Close(handle);
  return true;
}

int DosFiles::TryLockExclusive(Handle handle, bool& taken) {
  taken = ::flock(handle, LOCK_EX | LOCK_NB) == 0;
  if (taken || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return DosErrorFromErrno(errno);
}

int DosFiles::FlushToDisk(Handle handle) {
  return ::fsync(handle) != 0 ? WriteError(errno) : 0;
}

int DosFiles::Replace(const std::string& from, const std::string& to) {
  struct stat target {};
  if (::stat(to.c_str(), &target) == 0) {
    // Through a descriptor opened without following links, so no planted link is changed.
    int descriptor = OpenDescriptor(from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) return PathError(from, errno);
    // The owner too, when we may give the file away (as root): a wall the sysop's tool
    // replaced as root must stay writable for the BBS's user.
    int error = ::fchown(descriptor, target.st_uid, target.st_gid) != 0 && errno != EPERM
                    ? DosErrorFromErrno(errno)
                    : 0;
    if (error == 0 && ::fchmod(descriptor, target.st_mode & 07777) != 0)
      error = DosErrorFromErrno(errno);
    ::close(descriptor);
    if (error != 0) return error;
  } else if (errno != ENOENT) {
    return PathError(to, errno);
  }
  // rename within one directory is atomic: `to` names the old file or the new, never
  // a part of either. Asked of the kernel straight (renameat2, which every Linux
  // architecture has): the C library's rename lies among its printf code, 64 KiB of it
  // mapped for this one call otherwise.
  return ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0
             ? PathError(from, errno)
             : 0;
}

bool DosFiles::SameFile(Handle handle, const std::string& path) {
  struct stat opened {
  }, named{};
  return ::fstat(handle, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace pc
