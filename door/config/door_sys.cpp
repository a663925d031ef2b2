// DOOR.SYS, the drop file many BBS packages write: the first twenty lines are used.
#include <algorithm>
#include <string>
#include <string_view>

#include "door/config/drop_file_formats.h"
#include "door/text/parse_number.h"

namespace door {

namespace {

// 'COM1:' gives 1. Only one-digit ports are understood: 'COM10:' gives 0.
uint8_t Port(std::string_view line) {
  std::string port(line.substr(std::min<size_t>(3, line.size())));
  if (port.size() >= 2) port.erase(1, 1);
  return static_cast<uint8_t>(ParseNumber(port));
}

GraphicsLevel Graphics(std::string_view mode) {
  if (mode == "GR") return kAnsiColourGraphics;
  if (mode == "RIP") return kRipGraphics;
  return kPlainGraphics;
}

}  // namespace

void ParseDoorSys(const DropFileLines& lines, SessionConfig& s) {
  s.control.comPort = Port(lines.Line(1));
  s.caller.localOnly = s.control.comPort == 0;  // the line rate does not decide it
  s.caller.baudRate = static_cast<uint32_t>(lines.Number(5));
  NameParts name = SplitName(lines.Line(10));
  s.caller.userFirstName = name.first;
  s.caller.userLastName = name.last;
  s.caller.securityLevel = static_cast<uint16_t>(lines.Number(15));
  s.caller.minutesAllowed = MinutesFrom(lines.Number(19));
  s.caller.graphicsLevel = Graphics(lines.Line(20));
}

}  // namespace door
