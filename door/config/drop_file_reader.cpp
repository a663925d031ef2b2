/*
 * Copies a drop file into memory as lines or as a fixed-size record, so that the caller never
 * holds a DOS handle. Both readers open through OpenDropFile and close the handle before they
 * return. A failed open does not come back to them, because FatalStartError ends the program.
 */
#include "door/config/drop_file_reader.h"

#include <algorithm>
#include <utility>

#include "door/config/fatal_start_error.h"
#include "door/door.h"
#include "door/text/dos_text_reader.h"
#include "door/text/parse_number.h"
#include "door/text/text.h"

namespace door {

namespace {

pc::DosFiles::Handle OpenDropFile(Door& door, std::string_view name, std::string_view failure) {
  pc::DosFiles::Handle handle = -1;
  // Path and name are joined with no separator between them, so a directory in dropPath must bring
  // its own.
  if (door.pc.files().OpenRead(door.config.dropPath + std::string(name), handle) != 0)
    FatalStartError(door, failure);
  return handle;
}

}  // namespace

std::string_view DropFileLines::Line(int number) const {
  // Tested before the subtraction, which would wrap for number 0. With 12 lines held, 12 reads
  // lines_[11] and 13 gives an empty view.
  if (number < 1 || static_cast<size_t>(number) > lines_.size()) return {};
  return lines_[static_cast<size_t>(number) - 1];
}

int32_t DropFileLines::Number(int number) const {
  return ParseNumber(Line(number));
}

DropFileLines ReadDropFileLines(Door& door, std::string_view name, int lineCount,
                                std::string_view failure) {
  pc::DosFiles& files = door.pc.files();
  pc::DosFiles::Handle handle = OpenDropFile(door, name, failure);
  DosTextReader reader(files, handle);
  std::vector<std::string> lines;
  // A read error ends the lines like the end of the file: contents are never rejected.
  for (std::string line; static_cast<int>(lines.size()) < lineCount && reader.NextLine(line);)
    lines.push_back(line);
  files.Close(handle);
  return DropFileLines(std::move(lines));
}

std::string ReadDropFileRecord(Door& door, std::string_view name, size_t size,
                               std::string_view failure) {
  pc::DosFiles& files = door.pc.files();
  pc::DosFiles::Handle handle = OpenDropFile(door, name, failure);
  std::string record(size, '\0');
  int error = files.ReadExactly(handle, record.data(), size);
  // Closed before the error is looked at, since FatalStartError does not return.
  files.Close(handle);
  if (error == pc::DosFiles::kReadPastEnd)
    FatalStartError(door, UpperCaseText(name) + " is too short");
  if (error != 0) FatalStartError(door, failure);
  return record;
}

void ShowOpeningNotice(Door& door, std::string_view notice) {
  door.pc.console().Write(notice);
  door.pc.console().NewLine();
}

int16_t MinutesFrom(int32_t minutes) {
  // 40000 becomes 32767, where the bare cast would give -25536.
  return static_cast<int16_t>(std::clamp<int32_t>(minutes, INT16_MIN, INT16_MAX));
}

}  // namespace door
