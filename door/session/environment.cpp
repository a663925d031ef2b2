#include "door/session/environment.h"

#include <iterator>
#include <string_view>

#include "door/comm/port_driver.h"
#include "door/door.h"
#include "door/session/session.h"
#include "door/session/terminal.h"

namespace door {

namespace {

// The local report line of each kind; any other code reports as 0 does.
constexpr std::string_view kReportLines[] = {
    "No Multiplexer Detected", "DESQview Detected", "Windows 3.xx Detected",
    "OS/2 Detected",           "Win/NT Detected",   "Dos 5.0 with Network Detected",
    "Dos 5.0+ Detected",
};

constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kMultiplexInterrupt = 0x2F;
constexpr uint8_t kDesqViewInterrupt = 0x15;
constexpr uint8_t kDosIdleInterrupt = 0x28;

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
  uint8_t dosMajor = Call(door, kDosInterrupt, 0x3000).al();
  bool os2 = dosMajor == 10 || dosMajor == 20;  // the DOS boxes of OS/2 1.x and 2.x

  bool desqView = false;
  if (!os2) desqView = Call(door, kDosInterrupt, 0x2B01, 0x4445, 0x5351).al() != 0xFF;  // "DESQ"

  bool windows = false;
  if (!os2 && !desqView) {
    uint8_t mode = Call(door, kMultiplexInterrupt, 0x1600).al();
    windows = mode != 0x00 && mode != 0x01 && mode != 0x80 && mode != 0xFF;
  }

  bool windowsNt = false;
  bool dosFive = false;
  if (!os2 && !desqView && !windows && dosMajor >= 5 && dosMajor <= 9) {
    pc::Registers trueVersion = Call(door, kDosInterrupt, 0x3306);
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
      Call(door, kDesqViewInterrupt, 0x101A);  // API entry
      Call(door, kDesqViewInterrupt, 0x1000);  // give up the time slice
      Call(door, kDesqViewInterrupt, 0x1025);  // API exit
      break;
    case kWindowsEnhanced:
    case kWindowsNt:
    case kDosWithNetwork:
      Call(door, kMultiplexInterrupt, 0x1680);  // release the virtual machine's time slice
      break;
    case kOs2:
      Call(door, kMultiplexInterrupt, 0x1680);
      Call(door, kDosIdleInterrupt, 0);
      break;
    default:
      Call(door, kDosIdleInterrupt, 0);
      break;
  }
}

bool DetectRip(Door& door) {
  SessionConfig& s = door.config;
  if (s.localOnly) return false;
  SendRemote(door, "\x1b[0;30m\r\n");
  door.pc.console().NewLine();
  LocalLine(door, "Checking for RIP");
  SendRemote(door, "\x1b[!");
  door.pc.DelayMs(kRipSettleMs);

  // Whatever the caller types meanwhile is taken as part of the answer: the one wait
  // whose keys typed ahead are lost to the door (opening the port purges its input too).
  std::string answer;
  door.keys.lastKeyRemote = false;
  for (int poll = 1; poll <= kRipPolls && answer.size() < kRipAnswerLimit; ++poll) {
    if (!CarrierPresent(door)) HandleCarrierLoss(door);
    if (ByteAvailable(door)) {
      door.keys.lastKeyRemote = true;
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
  if (door.config.useFossil || door.config.useDigi) {
    SetForeground(door, 10);
    LocalLine(door, driverText);
  }
  SetColor(door, 7, 0);
  ReleaseTimeSlice(door);
}

}  // namespace door
