#include "door/session/environment.h"

#include <iterator>
#include <string_view>

#include "door/comm/port_back_end.h"
#include "door/comm/port_front_end.h"
#include "door/session/session.h"
#include "door/session/terminal.h"
#include "door/state/door.h"
#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

// The local report line of each kind; any other code reports as 0 does.
constexpr std::string_view kReportLines[] = {
    "No Multiplexer Detected", "DESQview Detected", "Windows 3.xx Detected",
    "OS/2 Detected",           "Win/NT Detected",   "Dos 5.0 with Network Detected",
    "Dos 5.0+ Detected",
};

// The RIPscrip query: up to 667 polls 2 ms apart, ended early by the 14th character.
constexpr int kRipSettleMs = 222;
constexpr int kRipPolls = 667;
constexpr int kRipPollMs = 2;
constexpr size_t kRipAnswerLimit = 14;
constexpr int kRipReleaseEvery = 50;

pc::Registers Call(Door& door, uint8_t interrupt, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Registers r;
  r.ax = ax;
  r.cx = cx;
  r.dx = dx;
  door.pc.Interrupt(interrupt, r);
  return r;
}

void LocalLine(Door& door, std::string_view text) {
  door.pc.console().Write(text);
  door.pc.console().NewLine();
}

}  // namespace

void DetectMultitasker(Door& door) {
  uint8_t dosMajor = Call(door, pc::kDosInterrupt, pc::Ax(pc::dos::kGetVersion)).al();
  bool os2 = dosMajor == 10 || dosMajor == 20;  // the DOS boxes of OS/2 1.x and 2.x

  bool desqView = false;
  if (!os2)
    desqView = Call(door, pc::kDosInterrupt, pc::dos::kDesqViewCheck, pc::dos::kDesqLetters[0],
                    pc::dos::kDesqLetters[1])
                   .al() != 0xFF;

  bool windows = false;
  if (!os2 && !desqView) {
    uint8_t mode = Call(door, pc::kMultiplexInterrupt, pc::multiplex::kWindowsCheck).al();
    windows = mode != 0x00 && mode != 0x01 && mode != 0x80 && mode != 0xFF;
  }

  bool windowsNt = false;
  bool dosFive = false;
  if (!os2 && !desqView && !windows && dosMajor >= 5 && dosMajor <= 9) {
    pc::Registers trueVersion = Call(door, pc::kDosInterrupt, pc::dos::kGetTrueVersion);
    windowsNt = trueVersion.bx == 0x3205;  // true version 5.50
    dosFive = trueVersion.bl() >= 5;
  }

  MultitaskerKind& code = door.multitasker;
  if (desqView)
    code = kDesqView;
  else if (windows)
    code = kWindowsEnhanced;
  else if (os2)
    code = kOs2;
  else if (windowsNt)
    code = kWindowsNt;
  else if (dosFive)
    code = kDosWithNetwork;
  else
    code = kNoMultitasker;
}

void ReleaseTimeSlice(Door& door) {
  switch (door.multitasker) {
    case kDesqView:
      Call(door, pc::kSystemInterrupt, pc::desqview::kApiEntry);
      Call(door, pc::kSystemInterrupt, pc::desqview::kGiveUpTimeSlice);
      Call(door, pc::kSystemInterrupt, pc::desqview::kApiExit);
      break;
    case kWindowsEnhanced:
    case kWindowsNt:
    case kDosWithNetwork:
      Call(door, pc::kMultiplexInterrupt, pc::multiplex::kReleaseTimeSlice);
      break;
    case kOs2:
      Call(door, pc::kMultiplexInterrupt, pc::multiplex::kReleaseTimeSlice);
      Call(door, pc::kDosIdleInterrupt, 0);
      break;
    default:
      Call(door, pc::kDosIdleInterrupt, 0);
      break;
  }
}

bool DetectRip(Door& door) {
  SessionConfig& s = door.config;
  if (s.caller.localOnly) return false;
  SendRemote(door, "\x1b[0;30m\r\n");
  door.pc.console().NewLine();
  LocalLine(door, "Checking for RIP");
  SendRemote(door, "\x1b[!");
  door.pc.DelayMs(kRipSettleMs);

  // Whatever the caller types meanwhile is taken as part of the answer: the one wait
  // whose keys typed ahead are lost to the door (opening the port purges its input too).
  std::string answer;
  door.keyInput.lastKeyRemote = false;
  for (int poll = 1; poll <= kRipPolls && answer.size() < kRipAnswerLimit; ++poll) {
    if (!CarrierPresent(door)) HandleCarrierLoss(door);
    if (ByteAvailable(door)) {
      door.keyInput.lastKeyRemote = true;
      answer += static_cast<char>(ReadByte(door));
    } else if (poll % kRipReleaseEvery == 0) {
      ReleaseTimeSlice(door);
    }
    door.pc.DelayMs(kRipPollMs);
  }

  bool rip = answer.starts_with("RIP");
  if (rip) {
    LocalLine(door, "Rip Detected");
    if (ByteAvailable(door)) ReadByte(door);  // the end of the terminal's answer
  }
  PrintLine(door, "");
  return rip;
}

void ReportEnvironment(Door& door, const std::string& driverText) {
  SetColor(door, 2, 0);
  uint8_t code = door.multitasker;
  LocalLine(door, code < std::size(kReportLines) ? kReportLines[code] : kReportLines[0]);
  if (door.config.control.portBackEnd->reportsDriver) {
    SetForeground(door, 10);
    LocalLine(door, driverText);
  }
  SetColor(door, 7, 0);
  ReleaseTimeSlice(door);
}

}  // namespace door
