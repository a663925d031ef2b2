/*
 * Turns an error number into wording by scanning a small fixed table, with a general phrase when
 * no entry matches. The returned views point at string literals, so they stay valid for the whole
 * run.
 */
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
    {pc::DosFiles::kReadPastEnd, "incomplete record at the end"},
    {pc::DosFiles::kWriteFailed, "write failed or disk full"},
};

}  // namespace

std::string_view DosErrorText(int error) {
  for (const ErrorText& entry : kErrorTexts)
    if (entry.error == error) return entry.text;
  return "input/output error";
}

}  // namespace door
