// DOS file services for the program, with DOS-style error numbers, plus what a sound
// Linux program needs and DOS lacked: an advisory lock, flush to disk, and replacing
// one file by another in one step.
//
// Error numbers (the program's exit status on a fatal file error):
//   0 success, 2 file not found, 3 path not found, 5 access denied, 19 write-protected
//   (a read-only filesystem), 29 write fault, 30 read fault and 31 general failure (an
//   input/output error of the disk while writing, reading or otherwise), 33 lock
//   violation, 100 read past the end (an incomplete record), 101 write failed or disk
//   full, any other error its errno; always 1 to 255.
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace pc {

class DosFiles {
 public:
  using Handle = int;
  static constexpr int kFileNotFound = 2;
  static constexpr int kPathNotFound = 3;
  static constexpr int kAccessDenied = 5;
  static constexpr int kWriteProtected = 19;
  static constexpr int kWriteFault = 29;
  static constexpr int kReadFault = 30;
  static constexpr int kGeneralFailure = 31;
  static constexpr int kLockViolation = 33;
  static constexpr int kReadPastEnd = 100;
  static constexpr int kWriteFailed = 101;

  DosFiles() = default;
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;
  ~DosFiles();  // closes what the program left open

  // Every open takes plain files only: a directory, a FIFO or a device at the name is
  // refused at once with kAccessDenied, never waited on.
  //
  // Opens an existing file for reading, found by its DOS name: backslashes separate
  // directories, and a path component that is not there exactly is matched regardless
  // of letter case when exactly one entry of its directory matches.
  int OpenRead(const std::string& path, Handle& handle);
  int OpenReadWrite(const std::string& path, Handle& handle);
  // Opens the file for reading and writing, creating it empty when it is missing; a file
  // that is there (perhaps just made by another node) keeps its contents. A link at the
  // name is followed to its file, which is opened there; a link that points nowhere
  // fails with kFileNotFound, for no file is ever created through a link.
  int OpenOrCreate(const std::string& path, Handle& handle);
  // Creates a work file afresh: an old file of that name is removed first, and a link
  // planted at the name is never followed.
  int CreateFresh(const std::string& path, Handle& handle);
  // 0 when CreateFresh could make the file now: its directory takes new names from this
  // program and nothing that cannot be removed (a directory) stands at the name. Looks
  // only; changes nothing.
  int CanCreateFresh(const std::string& path);
  int Close(Handle handle);

  // Reads up to `count` bytes; `got` < `count` only at the end of the file.
  int Read(Handle handle, void* buffer, size_t count, size_t& got);
  // Reads exactly `count` bytes, or fails with kReadPastEnd.
  int ReadExactly(Handle handle, void* buffer, size_t count);
  // Writes all `count` bytes, or fails (kWriteFailed when the disk took fewer).
  int Write(Handle handle, const void* buffer, size_t count);
  int AtEnd(Handle handle, bool& atEnd);
  int Rewind(Handle handle);

  int Delete(const std::string& path);
  // True when OpenRead would open the file; it is closed again at once.
  bool Exists(const std::string& path);
  // The file `path` stands for: a symbolic link (or a chain of them) followed to the
  // real file's whole path; any other name as it is, also when nothing is there. A link
  // that points nowhere fails with kFileNotFound.
  int FollowLinks(const std::string& path, std::string& target);

  // Takes an exclusive advisory lock on the open file unless another opening holds one;
  // `taken` says which. Never waits: a program that wants the lock tries again.
  int TryLockExclusive(Handle handle, bool& taken);
  int FlushToDisk(Handle handle);
  // Lets `from` take the place of `to` in one step, keeping the permissions of `to`.
  int Replace(const std::string& from, const std::string& to);
  // True when `path` still names the file open as `handle`.
  bool SameFile(Handle handle, const std::string& path);

 private:
  int Open(const std::string& path, int flags, Handle& handle);

  std::set<Handle> open_;  // closed by the destructor if the program left them open
};

// The DOS-style number for an errno value; an input/output error is a general failure.
int DosErrorFromErrno(int error);

}  // namespace pc
