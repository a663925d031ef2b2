// TRIBBS.SYS of TriBBS: fourteen lines, the node and the fixed port rate among them.
#include <cstdint>

#include "door/config/drop_file_formats.h"

namespace door {

void ParseTribbsSys(const DropFileLines& lines, SessionConfig& s) {
  s.caller.localOnly = false;
  s.caller.securityLevel = 0;
  NameParts name = SplitName(lines.Line(2));
  s.caller.userFirstName = name.first;
  s.caller.userLastName = name.last;
  s.caller.graphicsLevel = lines.Line(6) == "Y" ? kAnsiColourGraphics : kPlainGraphics;
  s.caller.minutesAllowed = MinutesFrom(lines.Number(7));
  s.switches.nodeNumber = static_cast<uint8_t>(lines.Number(11));
  s.control.comPort = static_cast<uint8_t>(lines.Number(12));
  if (s.control.comPort == 0) s.caller.localOnly = true;
  s.caller.baudRate = static_cast<uint32_t>(lines.Number(13));
  if (s.caller.baudRate == 0) s.caller.localOnly = true;
  // The port rate replaces the caller's rate, and LOCKBAUD or /B, even when it is 0.
  s.caller.baudRate = s.control.lockedBaud = static_cast<uint32_t>(lines.Number(14));
  if (s.caller.baudRate == 0) s.caller.localOnly = true;
}

}  // namespace door
