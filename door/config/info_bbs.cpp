// INFO.BBS of Phoenix: nine lines.
#include "door/config/drop_file_formats.h"
#include "door/text/text.h"

namespace door {

void ParseInfoBbs(const DropFileLines& lines, SessionConfig& s) {
  NameParts name = SplitName(lines.Line(1), NameSeparators::BlankOrNul);
  s.caller.userFirstName = name.first;
  s.caller.userLastName = name.last;
  s.caller.baudRate = static_cast<uint32_t>(lines.Number(2));
  s.control.comPort = static_cast<uint8_t>(lines.Number(3));
  s.caller.securityLevel = static_cast<uint16_t>(lines.Number(4));
  s.caller.localOnly = UpperCaseText(lines.Line(5)) == "TRUE";
  s.caller.minutesAllowed = MinutesFrom(lines.Number(7));
  s.caller.graphicsLevel = lines.Line(8) == "TRUE" ? kAnsiColourGraphics : kPlainGraphics;
}

}  // namespace door
