// PCBOARD.SYS of PCBoard 14.x and 15.x: one 128-byte record of fixed-width fields.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/config/drop_file_formats.h"
#include "door/text/parse_number.h"
#include "door/text/text.h"

namespace door {

namespace {

constexpr size_t kGraphicsAt = 11;
constexpr size_t kPortSpeedAt = 13, kPortSpeedWidth = 5;
constexpr size_t kConnectSpeedAt = 18, kConnectSpeedWidth = 5;
constexpr size_t kFirstNameAt = 25, kFirstNameWidth = 15;
constexpr size_t kFullNameAt = 84, kFullNameWidth = 25;
constexpr size_t kMinutesAt = 109;
constexpr size_t kPortAt = 125;
constexpr size_t kFlagsAt = 127;
constexpr uint8_t kRipFlag = 2;  // PCBoard 15.x only
constexpr uint16_t kSecurityLevel = 50;

bool IsPadding(char c) {
  return c == ' ' || c == '\0';
}

// Padding goes from both ends of a name field, but one byte always stays.
std::string_view TrimPadding(std::string_view field) {
  while (field.size() > 1 && IsPadding(field.front())) field.remove_prefix(1);
  while (field.size() > 1 && IsPadding(field.back())) field.remove_suffix(1);
  return field;
}

// The last name is what follows the first blank of the full name, or the whole field.
std::string_view LastName(std::string_view fullName) {
  size_t blank = fullName.find(' ');
  return TrimPadding(blank == std::string_view::npos ? fullName : fullName.substr(blank + 1));
}

// "Y" is ANSI colour; "N", "7" and any character PCBoard does not define are plain text.
GraphicsLevel Graphics(std::string_view record, bool ripKnown) {
  if (ripKnown && (static_cast<uint8_t>(record[kFlagsAt]) & kRipFlag) != 0) return kRipGraphics;
  return record[kGraphicsAt] == 'Y' ? kAnsiColourGraphics : kPlainGraphics;
}

int16_t Word(std::string_view record, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(record[at]) |
                              static_cast<uint8_t>(record[at + 1]) << 8);
}

}  // namespace

void ParsePcboardSys(std::string_view record, SessionConfig& s) {
  s.caller.userFirstName = TrimPadding(record.substr(kFirstNameAt, kFirstNameWidth));
  s.caller.userLastName = LastName(record.substr(kFullNameAt, kFullNameWidth));
  s.control.comPort = static_cast<uint8_t>(ParseNumber(record.substr(kPortAt, 1)));
  s.caller.baudRate = static_cast<uint32_t>(
      ParseNumber(TrimTrailingBlanks(record.substr(kPortSpeedAt, kPortSpeedWidth))));
  if (record.substr(kConnectSpeedAt, kConnectSpeedWidth) == "Local") s.caller.baudRate = 0;
  if (s.caller.baudRate == 0) s.control.comPort = 0;
  s.caller.graphicsLevel = Graphics(record, s.control.bbsType == kPcb15);
  s.caller.minutesAllowed = Word(record, kMinutesAt);
  s.caller.securityLevel = kSecurityLevel;
  s.caller.localOnly = s.caller.baudRate == 0 || s.control.comPort == 0;
}

}  // namespace door
