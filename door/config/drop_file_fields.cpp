#include "door/config/drop_file_fields.h"

#include <algorithm>

#include "door/text/parse_number.h"

namespace door {

namespace {

bool IsSeparator(char c, NameSeparators separators) {
  return c == ' ' || (c == '\0' && separators == NameSeparators::BlankOrNul);
}

}  // namespace

std::string_view DropFileLines::Line(int number) const {
  if (number < 1 || static_cast<size_t>(number) > lines_.size()) return {};
  return lines_[static_cast<size_t>(number) - 1];
}

int32_t DropFileLines::Number(int number) const {
  return ParseNumber(Line(number));
}

NameParts SplitName(std::string_view text, NameSeparators separators) {
  NameParts name;
  size_t at = 0;
  while (at < text.size() && !IsSeparator(text[at], separators)) name.first += text[at++];
  for (; at < text.size(); ++at)
    if (!IsSeparator(text[at], separators)) name.last += text[at];
  return name;
}

std::string NodeCharacter(int node) {
  if (node >= 10 && node <= 35) return std::string(1, static_cast<char>('A' + node - 10));
  return std::to_string(node);
}

double MbfToReal(const std::array<uint8_t, 4>& bytes) {
  constexpr int kBias = 129;
  constexpr int kMantissaBits = 23;
  if (bytes[3] == 0) return 0;
  // The top mantissa bit is implied; the sign takes its place in the byte.
  uint32_t mantissa = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                      uint32_t{static_cast<uint8_t>(bytes[2] | 0x80)} << 16;
  // The whole part only, without the maths library (a door loads it for nothing else): a
  // right shift drops the fraction, and doublings are exact.
  int shift = bytes[3] - kBias - kMantissaBits;
  double value = shift >= 0 ? mantissa : shift > -32 ? mantissa >> -shift : 0;
  for (int i = 0; i < shift; ++i) value *= 2;
  return (bytes[2] & 0x80) != 0 ? -value : value;
}

int16_t MinutesFrom(int32_t minutes) {
  return static_cast<int16_t>(std::clamp<int32_t>(minutes, INT16_MIN, INT16_MAX));
}

}  // namespace door
