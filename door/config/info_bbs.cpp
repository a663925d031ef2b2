// INFO.BBS of Phoenix: nine lines.
#include "door/config/drop_file_formats.h"
#include "door/text/text.h"

namespace door {

void ParseInfoBbs(const DropFileLines& lines, SessionConfig& s) {
  NameParts name = SplitName(lines.Line(1), NameSeparators::BlankOrNul);
  s.userFirstName = name.first;
  s.userLastName = name.last;
  s.baudRate = static_cast<uint32_t>(lines.Number(2));
  s.comPort = static_cast<uint8_t>(lines.Number(3));
  s.securityLevel = static_cast<uint16_t>(lines.Number(4));
  s.localOnly = UpperCaseText(lines.Line(5)) == "TRUE";
  s.minutesAllowed = MinutesFrom(lines.Number(7));
  s.graphicsLevel = lines.Line(8) == "TRUE" ? kAnsiColourGraphics : kPlainGraphics;
}

}  // namespace door
