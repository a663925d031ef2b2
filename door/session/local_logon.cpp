#include "door/session/local_logon.h"

#include <string>

#include "door/config/drop_file_fields.h"
#include "door/config/maintenance_logon.h"
#include "door/session/terminal.h"
#include "door/state/door.h"
#include "door/text/parse_number.h"
#include "door/text/text.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

constexpr size_t kAnswerLength = 255;
constexpr uint16_t kSysopSecurity = 255;

// Code page 437 single-line box characters.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9',
               kHorizontal = '\xC4', kVertical = '\xB3';
constexpr size_t kBoxInside = 31;

void TakeNodeNumber(Door& door) {
  const auto& parameters = door.pc.parameters();
  if (parameters.empty()) return;
  int32_t node = ParseNumber(parameters.front());
  if (node > 0) door.config.switches.nodeNumber = static_cast<uint8_t>(node);
}

void WriteLogonBox(pc::Console& console) {
  console.NewLine();
  console.Write(kTopLeft + std::string(kBoxInside, kHorizontal) + kTopRight);
  console.NewLine();
  console.Write(kVertical + std::string(10, ' ') + "Local Logon" + std::string(10, ' ') +
                kVertical);
  console.NewLine();
  console.Write(kBottomLeft + std::string(kBoxInside, kHorizontal) + kBottomRight);
  console.NewLine();
  console.NewLine();
}

std::string AskLine(Door& door) {
  door.pc.console().Write(">");
  return ReadLocalLine(door, LocalLineWait::KeyboardOnly, kAnswerLength);
}

// Blanks are dropped; the first blank switches from the first name to the last.
}  // namespace

void LocalLogon(Door& door) {
  SessionConfig& config = door.config;
  pc::Console& console = door.pc.console();

  TakeNodeNumber(door);
  config.caller.localOnly = true;

  WriteLogonBox(console);
  console.Write("Please enter your name below (or leave blank for " +
                config.control.sysopFirstName + " " + config.control.sysopLastName + "):");
  console.NewLine();
  std::string answer = AskLine(door);
  if (answer.empty()) {
    config.caller.userFirstName = UpperCaseText(config.control.sysopFirstName);
    config.caller.userLastName = UpperCaseText(config.control.sysopLastName);
  } else {
    NameParts name = SplitName(answer);
    config.caller.userFirstName = UpperCaseText(name.first);
    config.caller.userLastName = UpperCaseText(name.last);
  }

  // Asked once only: an empty answer leaves the last name empty.
  if (config.caller.userLastName.empty()) {
    console.Write("Please enter your last name:");
    console.NewLine();
    config.caller.userLastName = UpperCaseText(AskLine(door));
  }

  config.caller.graphicsLevel = kAnsiColourGraphics;
  config.caller.minutesAllowed = kLogonMinutes;
  config.caller.securityLevel = kSysopSecurity;
}

}  // namespace door
