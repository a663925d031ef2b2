// DORINFOn.DEF of QuickBBS, RBBS and others: twelve lines, n being the node.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/config/drop_file_formats.h"
#include "door/text/parse_number.h"
#include "door/text/text.h"

namespace door {

namespace {

constexpr size_t kPortDigitAt = 3;  // 'COM1'

// '2400 BAUD,N,8,1' gives 2400. Some packages write the bare rate ('57600') or "LOCAL",
// so without "BAUD" the whole line is the number.
uint32_t LineRate(std::string_view line) {
  std::string upper = UpperCaseText(line);
  std::string_view rate = std::string_view(upper).substr(0, upper.find("BAUD"));
  return static_cast<uint32_t>(ParseNumber(TrimBlanks(rate)));
}

int32_t NumberLine(const DropFileLines& lines, int number) {
  return ParseNumber(TrimTrailingBlanks(lines.Line(number)));
}

}  // namespace

void ParseDorinfo(const DropFileLines& lines, SessionConfig& s) {
  // These packages always count the graphics value one level higher.
  if (s.control.bbsType == kQuick || s.control.bbsType == kDorinfo1) s.control.colour1Flag = true;
  s.caller.localOnly = false;
  std::string_view port = lines.Line(4);
  // A line too short to hold the digit names no port.
  s.control.comPort = port.size() <= kPortDigitAt
                          ? 0
                          : static_cast<uint8_t>(ParseNumber(port.substr(kPortDigitAt, 1)));
  if (s.control.comPort == 0) s.caller.localOnly = true;
  s.caller.baudRate = LineRate(lines.Line(5));
  if (s.caller.baudRate == 0) s.caller.localOnly = true;
  s.caller.userFirstName = lines.Line(7);
  s.caller.userLastName = lines.Line(8);
  s.caller.graphicsLevel =
      static_cast<GraphicsLevel>(NumberLine(lines, 10) + 1 + (s.control.colour1Flag ? 1 : 0));
  s.caller.securityLevel = static_cast<uint16_t>(NumberLine(lines, 11));
  s.caller.minutesAllowed = MinutesFrom(NumberLine(lines, 12));
}

}  // namespace door
