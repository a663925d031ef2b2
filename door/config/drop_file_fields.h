// What the drop-file parsers share: the lines of a text drop file and the small field
// conversions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace door {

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

struct NameParts {
  std::string first, last;
};

enum class NameSeparators { Blank, BlankOrNul };

// Up to the first separator is the first name; every later byte that is not a separator
// is the last name ("JAN VAN DER BERG" gives "JAN" and "VANDERBERG").
NameParts SplitName(std::string_view text, NameSeparators separators = NameSeparators::Blank);

// The node part of a DORINFO file name: "A" to "Z" for 10 to 35, else the decimal number.
std::string NodeCharacter(int node);

// A Microsoft Binary Format single (mantissa bytes 0-2 least significant first, sign in the
// top bit of byte 2, exponent in byte 3 with bias 129, 0 meaning zero), truncated towards 0.
double MbfToReal(const std::array<uint8_t, 4>& bytes);

// A minutes value in the 16-bit field: out-of-range numbers are held at its limits
// rather than wrapped round to the opposite sign.
int16_t MinutesFrom(int32_t minutes);

}  // namespace door
