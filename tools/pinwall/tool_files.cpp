#include "tools/pinwall/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pc/dos_files.h"
#include "tools/pinwall/tool_failure.h"

namespace pinwall {

namespace {

constexpr std::string_view kStandardOutput = "standard output";
constexpr std::string_view kStandardInput = "standard input";

// The wall's failures in the words of a shell, with what to check; the door's own texts
// (DosErrorText) keep the DOS words and number its screen and log have always shown.
std::string WallErrorText(int error) {
  switch (error) {
    case pc::DosFiles::kFileNotFound:
      return "no such file";
    case pc::DosFiles::kPathNotFound:
      return "no such directory";
    case pc::DosFiles::kAccessDenied:
      return "access denied (no permission, or not a file)";
    case pc::DosFiles::kWriteProtected:
      return "write-protected (a read-only filesystem)";
    case pc::DosFiles::kWriteFault:
      return "write fault (an input/output error of the disk)";
    case pc::DosFiles::kReadFault:
      return "read fault (an input/output error of the disk)";
    case pc::DosFiles::kGeneralFailure:
      return "general failure (an input/output error of the disk)";
    case pc::DosFiles::kReadPastEnd:
      return "the last record is cut off (see pinwall check)";
    case pc::DosFiles::kWriteFailed:
      return "write failed or disk full";
    default:
      return std::strerror(error);  // the others are the system's own numbers
  }
}

// Reads errno, so it must come straight after the failed call, before another library call can
// change the number.
[[noreturn]] void SystemFailure(std::string_view file) {
  throw Failure{kFileFailed, std::string(file) + ": " + std::strerror(errno)};
}

// False, with errno set, when a write failed.
bool WroteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void WriteAll(int descriptor, std::string_view bytes, std::string_view name) {
  if (!WroteAll(descriptor, bytes)) SystemFailure(name);
}

std::string ReadAll(int descriptor, std::string_view name) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) SystemFailure(name);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

void CheckWallResult(const wall::FileResult& result) {
  if (result.error != 0)
    throw Failure{kFileFailed, result.file + ": " + WallErrorText(result.error)};
}

void WriteStandardOutput(std::string_view bytes) {
  WriteAll(STDOUT_FILENO, bytes, kStandardOutput);
}

void WriteOutput(const std::optional<std::string>& path, std::string_view bytes) {
  if (!path) return WriteStandardOutput(bytes);
  // The process's umask takes permissions away from 0666.
  int descriptor = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) SystemFailure(*path);
  WriteAll(descriptor, bytes, *path);
  // Some file systems report a failed write as late as close, so its result counts here.
  if (::close(descriptor) != 0) SystemFailure(*path);
}

void PublishFile(const std::string& path, std::string_view bytes) {
  std::string temporary = path + ".XXXXXX";
  int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) SystemFailure(path);
  mode_t mask = ::umask(0);
  ::umask(mask);
  int error = 0;
  if (::fchmod(descriptor, 0666 & ~mask) != 0 || !WroteAll(descriptor, bytes)) error = errno;
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    throw Failure{kFileFailed, path + ": " + std::strerror(error)};
  }
}

std::string ReadInput(const std::optional<std::string>& path) {
  if (!path) return ReadAll(STDIN_FILENO, kStandardInput);
  int descriptor = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) SystemFailure(*path);
  std::string bytes = ReadAll(descriptor, *path);
  ::close(descriptor);
  return bytes;
}

}  // namespace pinwall
