// DOOR32.SYS, the drop file of today's hosts: eleven lines, the caller's line given by a
// comm type and the handle of a line the door inherits.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/config/drop_file_formats.h"
#include "door/text/parse_number.h"
#include "door/text/text.h"

namespace door {

namespace {

enum CommType : int32_t { kLocalComm = 0, kSerialComm = 1, kTelnetComm = 2 };

// The number a line holds, blanks round it allowed; nothing when it holds no number.
std::optional<int32_t> WholeNumber(std::string_view line) {
  std::string_view text = TrimBlanks(line);
  std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int32_t value = ParseNumber(text);
  // ParseNumber gives 0 past 32 bits: no handle, which such a number is not.
  if (value == 0 && digits.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
  return value;
}

GraphicsLevel Graphics(int32_t emulation) {
  switch (emulation) {
    case 0:
      return kPlainGraphics;
    case 3:
      return kRipGraphics;
    default:  // ANSI, Avatar and "the most there is" are all spoken as ANSI
      return kAnsiColourGraphics;
  }
}

}  // namespace

std::string ParseDoor32Sys(const DropFileLines& lines, SessionConfig& s, bool sysopAtKeyboard) {
  std::optional<int32_t> commType = WholeNumber(lines.Line(1));
  if (!commType || *commType < kLocalComm || *commType > kTelnetComm)
    return "Invalid comm type in DOOR32.SYS";
  std::optional<int32_t> handle = WholeNumber(lines.Line(2));
  if (!handle || *handle < -1) return "Invalid comm handle in DOOR32.SYS";

  // The file names no COM port: the caller's is the control file's, else COM1. A handle
  // of 0 or -1 passes no line, and with comm type 0 it may be the host's own socket: the
  // caller is then on that port's line as the settings name it (standard input and
  // output for hosts that run doors there). Comm type 0 is the sysop's own session only
  // at the sysop's keyboard.
  if (s.control.comPort == 0) s.control.comPort = 1;
  s.caller.localOnly = *commType == kLocalComm && sysopAtKeyboard;
  s.caller.callerSocket = *commType == kTelnetComm && *handle > 0 ? *handle : -1;
  s.caller.baudRate = static_cast<uint32_t>(lines.Number(3));
  // The wall is public, and boards keep real names private: the alias is the name.
  std::string_view alias = TrimBlanks(lines.Line(7));
  NameParts name = SplitName(alias.empty() ? TrimBlanks(lines.Line(6)) : alias);
  s.caller.userFirstName = name.first;
  s.caller.userLastName = name.last;
  s.caller.securityLevel = static_cast<uint16_t>(lines.Number(8));
  s.caller.minutesAllowed = MinutesFrom(lines.Number(9));
  s.caller.graphicsLevel = Graphics(lines.Number(10));
  s.switches.nodeNumber = static_cast<uint8_t>(lines.Number(11));
  return {};
}

}  // namespace door
