// SFDOORS.DAT of Spitfire: eleven lines.
#include "door/config/drop_file_formats.h"
#include "door/text/text.h"

namespace door {

void ParseSfdoorsDat(const DropFileLines& lines, SessionConfig& s) {
  NameParts name = SplitName(lines.Line(2));
  s.caller.userFirstName = name.first;
  s.caller.userLastName = name.last;
  s.caller.baudRate = static_cast<uint32_t>(lines.Number(5));
  // The port decides alone: a rate of 0 on a port is still a caller.
  s.control.comPort = static_cast<uint8_t>(lines.Number(6));
  s.caller.localOnly = s.control.comPort == 0;
  s.caller.minutesAllowed = MinutesFrom(lines.Number(7));
  s.caller.graphicsLevel =
      UpperCaseText(lines.Line(10)) == "TRUE" ? kAnsiColourGraphics : kPlainGraphics;
  s.caller.securityLevel = static_cast<uint16_t>(lines.Number(11));
}

}  // namespace door
