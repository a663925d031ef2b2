// JUMPER.DAT of 2AM: seventeen lines; it states no security level.
#include <string_view>

#include "door/config/drop_file_formats.h"

namespace door {

namespace {

// Both flags are compared exactly, letter case included; colour wins over plain ANSI.
GraphicsLevel Graphics(std::string_view ansi, std::string_view colour) {
  if (colour == "TRUE") return kAnsiColourGraphics;
  if (ansi == "TRUE" && colour == "FALSE") return kAnsiMonoGraphics;
  return kPlainGraphics;
}

}  // namespace

void ParseJumperDat(const DropFileLines& lines, SessionConfig& s) {
  s.caller.localOnly = false;
  s.caller.securityLevel = 0;
  s.caller.userFirstName = lines.Line(6);
  s.caller.userLastName = lines.Line(7);
  s.caller.minutesAllowed = MinutesFrom(lines.Number(9));
  s.control.comPort = static_cast<uint8_t>(lines.Number(10));
  if (s.control.comPort == 0) s.caller.localOnly = true;
  s.caller.baudRate = static_cast<uint32_t>(lines.Number(11));
  if (s.caller.baudRate == 0) s.caller.localOnly = true;
  s.caller.graphicsLevel = Graphics(lines.Line(16), lines.Line(17));
}

}  // namespace door
