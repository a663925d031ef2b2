// CHAIN.TXT of WWIV: twenty-three lines, the BBS and sysop names among them.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/config/drop_file_formats.h"
#include "door/text/parse_number.h"

namespace door {

namespace {

constexpr size_t kTextLimit = 80;  // as the control file keeps these texts

// Seconds left, as '3540.00' or, from several packages, in whole seconds ('2712'): the
// whole seconds are what comes before any decimal point.
int16_t MinutesLeft(std::string_view line) {
  std::string_view seconds = line.substr(0, line.find('.'));
  return static_cast<int16_t>(static_cast<uint16_t>(ParseNumber(seconds)) / 60);
}

std::string Text(std::string_view text) {
  return std::string(text.substr(0, kTextLimit));
}

}  // namespace

void ParseChainTxt(const DropFileLines& lines, SessionConfig& s) {
  NameParts name = SplitName(lines.Line(2));
  s.caller.userFirstName = name.first;
  s.caller.userLastName = name.last;
  s.caller.securityLevel = static_cast<uint16_t>(lines.Number(11));
  s.caller.graphicsLevel = lines.Line(14) == "0" ? kPlainGraphics : kAnsiColourGraphics;
  s.caller.localOnly = lines.Line(15) == "0";
  s.caller.minutesAllowed = MinutesLeft(lines.Line(16));
  s.caller.baudRate = static_cast<uint32_t>(lines.Number(20));
  s.control.comPort = static_cast<uint8_t>(lines.Number(21));
  s.control.bbsName = Text(lines.Line(22));
  NameParts sysop = SplitName(lines.Line(23));
  s.control.sysopFirstName = Text(sysop.first);
  s.control.sysopLastName = Text(sysop.last);
}

}  // namespace door
