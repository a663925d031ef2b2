// What the drop-file readers share: finding the file as dropPath + name, reading its
// lines or its record, the notice before opening, and the small field conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace door {

struct Door;

// The lines of a text drop file, numbered from 1; a line past the end reads as empty.
class DropFileLines {
 public:
  explicit DropFileLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  std::string_view Line(int number) const;
  // ParseNumber of the whole line: a line with anything but the number gives 0.
  int32_t Number(int number) const;

 private:
  std::vector<std::string> lines_;
};

// Reads the first `lineCount` lines of dropPath + name, each cut to 255 bytes; ends the
// program through FatalStartError with `failure` when the file cannot be opened.
DropFileLines ReadDropFileLines(Door& door, std::string_view name, int lineCount,
                                std::string_view failure);

// The first `size` bytes of dropPath + name; ends the program through FatalStartError with
// `failure` when the file cannot be opened or read, and with the upper-cased name and
// " is too short" when it holds fewer bytes.
std::string ReadDropFileRecord(Door& door, std::string_view name, size_t size,
                               std::string_view failure);

// The line a reader shows on the local screen before it opens its file.
void ShowOpeningNotice(Door& door, std::string_view notice);

// A minutes value in the 16-bit field: out-of-range numbers are held at its limits
// rather than wrapped round to the opposite sign.
int16_t MinutesFrom(int32_t minutes);

}  // namespace door
