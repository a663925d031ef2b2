// TRIBBS.SYS of TriBBS: fourteen lines, the node and the fixed port rate among them.
#include <cstdint>

#include "door/config/drop_file_formats.h"

namespace door {

void ParseTribbsSys(const DropFileLines& lines, SessionConfig& s) {
  s.localOnly = false;
  s.securityLevel = 0;
  NameParts name = SplitName(lines.Line(2));
  s.userFirstName = name.first;
  s.userLastName = name.last;
  s.graphicsLevel = lines.Line(6) == "Y" ? kAnsiColourGraphics : kPlainGraphics;
  s.minutesAllowed = MinutesFrom(lines.Number(7));
  s.nodeNumber = static_cast<uint8_t>(lines.Number(11));
  s.comPort = static_cast<uint8_t>(lines.Number(12));
  if (s.comPort == 0) s.localOnly = true;
  s.baudRate = static_cast<uint32_t>(lines.Number(13));
  if (s.baudRate == 0) s.localOnly = true;
  // The port rate replaces the caller's rate, and LOCKBAUD or /B, even when it is 0.
  s.baudRate = s.lockedBaud = static_cast<uint32_t>(lines.Number(14));
  if (s.baudRate == 0) s.localOnly = true;
}

}  // namespace door
