// PCBOARD.SYS of PCBoard 12.x: a 128-byte record with the time as MBF reals.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/config/drop_file_formats.h"

namespace door {

namespace {

constexpr size_t kRateCodeAt = 10;
constexpr size_t kFullNameAt = 14, kFullNameWidth = 25;
constexpr size_t kGraphicsAt = 57;
// The three times of the minutes formula (A - B + C) / 60.
constexpr size_t kValueAAt = 72, kValueCAt = 76, kValueBAt = 80;
constexpr double kMostMinutes = 255;

uint32_t LineRate(std::string_view code) {
  if (code == "12") return 1200;
  if (code == "19") return 19200;
  switch (code[0]) {
    case '2':
      return 2400;
    case '4':
      return 4800;
    case '9':
      return 9600;
    default:
      return 300;
  }
}

double Mbf(std::string_view record, size_t at) {
  std::array<uint8_t, 4> bytes{};
  std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(at), bytes.size(), bytes.begin());
  return MbfToReal(bytes);
}

// Rounded to the nearest minute; the field holds 0 to 255, so a negative time is none.
int16_t Minutes(std::string_view record) {
  double seconds = Mbf(record, kValueAAt) - Mbf(record, kValueBAt) + Mbf(record, kValueCAt);
  double minutes = std::clamp(seconds / 60, 0.0, kMostMinutes);
  int whole = static_cast<int>(minutes);  // a half rounds up, without the maths library
  return static_cast<int16_t>(minutes - whole >= 0.5 ? whole + 1 : whole);
}

}  // namespace

void ParsePcboard12(std::string_view record, SessionConfig& s) {
  s.caller.securityLevel = 0;
  s.caller.localOnly = false;
  std::string_view rateCode = record.substr(kRateCodeAt, 2);
  s.caller.baudRate = LineRate(rateCode);
  if (rateCode[0] == 'L') s.caller.localOnly = true;
  NameParts name =
      SplitName(record.substr(kFullNameAt, kFullNameWidth), NameSeparators::BlankOrNul);
  s.caller.userFirstName = name.first;
  s.caller.userLastName = name.last;
  s.caller.graphicsLevel = record[kGraphicsAt] == '0' ? kPlainGraphics : kAnsiColourGraphics;
  s.caller.minutesAllowed = Minutes(record);
}

}  // namespace door
