#include "door/text/dos_error_text.h"

#include "platform/pc/dos_files.h"

namespace door {

namespace {

struct ErrorText {
  int error;
  std::string_view text;
};

constexpr ErrorText kErrorTexts[] = {
    {pc::DosFiles::kFileNotFound, "file not found"},
    {pc::DosFiles::kPathNotFound, "path not found"},
    {pc::DosFiles::kAccessDenied, "access denied"},
    {pc::DosFiles::kWriteProtected, "write-protected"},
    {pc::DosFiles::kWriteFault, "write fault"},
    {pc::DosFiles::kReadFault, "read fault"},
    {pc::DosFiles::kGeneralFailure, "general failure"},
    {pc::DosFiles::kLockViolation, "lock violation"},
    {pc::DosFiles::kReadPastEnd, "incomplete record at the end"},
    {pc::DosFiles::kWriteFailed, "write failed or disk full"},
};

}  // namespace

std::string_view DosErrorText(int error) {
  for (const ErrorText& entry : kErrorTexts)
    if (entry.error == error) return entry.text;
  return "input/output error";
}

std::string FileErrorLine(std::string_view file, int error) {
  return std::string(file) + ": " + std::string(DosErrorText(error)) + " (error " +
         std::to_string(error) + ")";
}

}  // namespace door
