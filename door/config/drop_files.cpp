#include "door/config/drop_files.h"

#include "door/config/local_logon.h"
#include "door/door.h"
#include "door/text/text.h"

namespace door {

namespace {

void RunReader(Door& door) {
  switch (door.config.bbsType) {
    case kMaintenanceLogon:
      return MaintenanceLogon(door);
    case kLocal:
      return LocalLogon(door);
    case kQuick:
    case kRbbs:
    case kDorinfo1:
      return ReadDorinfo(door);
    case kPcb12:
      return ReadPcboard12(door);
    case kWwiv:
      return ReadChainTxt(door);
    case kPcb15:
    case kPcb14:
      return ReadPcboardSys(door);
    case kPhoenix:
      return ReadInfoBbs(door);
    case kDoorSys:
      return ReadDoorSys(door);
    case kSpitfire:
      return ReadSfdoorsDat(door);
    case kTwoAm:
      return ReadJumperDat(door);
    case kTriBbs:
      return ReadTribbsSys(door);
    default:
      return;  // an unknown type reads nothing: the fields keep their values
  }
}

bool IsSeparator(char c, NameSeparators separators) {
  return c == ' ' || (c == '\0' && separators == NameSeparators::BlankOrNul);
}

}  // namespace

void ReadDropFile(Door& door) {
  SessionConfig& s = door.config;
  s.baudRate = 0;
  RunReader(door);
  s.userFirstName = UpperCaseText(s.userFirstName);
  s.userLastName = UpperCaseText(s.userLastName);
  s.ansiCapable = s.graphicsLevel >= kAnsiColourGraphics;
  // Compared as numbers: a negative minutes value is below any maxTime.
  if (int32_t{s.minutesAllowed} > int32_t{s.maxTime})
    s.minutesAllowed = static_cast<int16_t>(s.maxTime);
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

}  // namespace door
