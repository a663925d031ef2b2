#include "door/session/session.h"

#include <span>
#include <string>
#include <string_view>

#include "charset/gbk.h"
#include "door/comm/port_back_end.h"
#include "door/comm/port_front_end.h"
#include "door/config/control_file.h"
#include "door/config/drop_files.h"
#include "door/fixed_texts/texts.h"
#include "door/screen/ansi_emulator.h"
#include "door/screen/video.h"
#include "door/session/environment.h"
#include "door/session/local_logon.h"
#include "door/session/terminal.h"
#include "door/session/waits.h"
#include "door/state/door.h"
#include "door/state/end_program.h"
#include "door/state/fatal_start_error.h"
#include "door/text/text.h"
#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

constexpr size_t kNameLimit = 30;

pc::Registers VideoCall(Door& door, uint16_t ax) {
  pc::Registers r;
  r.ax = ax;
  door.pc.Interrupt(pc::kVideoInterrupt, r);
  return r;
}

uint8_t VideoMode(Door& door) {
  return VideoCall(door, pc::Ax(pc::video::kGetMode)).al();
}

// The whole local screen cleared, then the door window above the status row.
void ClearLocalScreen(Door& door) {
  pc::Console& console = door.pc.console();
  console.SetWindow(1, 1, pc::VideoBios::kColumns, pc::VideoBios::kRows);
  console.ClearWindow();
  console.SetWindow(1, 1, pc::VideoBios::kColumns, door.localScreen.screenRows - 1);
}

void OpenSessionPort(Door& door) {
  SessionConfig& s = door.config;
  OpenPort(door, s.control.comPort);
  SetLineRate(door, s.control.lockedBaud != 0 ? s.control.lockedBaud : s.caller.baudRate);
  door.portOpen = true;
}

void CloseSessionPort(Door& door) {
  if (door.portOpen) DrainOutput(door);
  if (!door.config.control.extendedFossil) ClosePort(door, door.config.control.comPort);
  door.portOpen = false;
}

void SessionExitHandler(Door& door) {
  if (!door.config.caller.localOnly) CloseSessionPort(door);
  if (VideoMode(door) != door.localScreen.savedTextMode)
    VideoCall(door, door.localScreen.savedTextMode);
  ShowCursor(door.pc);
}

// The lines for the sysop when the port would not open; then the program ends. The sysop
// reads them again afterwards as one line, with the port.
[[noreturn]] void PortFailed(Door& door) {
  pc::Console& console = door.pc.console();
  console.NewLine();
  std::string again = "COM" + std::to_string(door.config.control.comPort) + ":";
  std::span<const std::string_view> lines = door.config.control.portBackEnd->failureLines;
  for (std::string_view line : lines) {
    console.Write(line);
    console.NewLine();
    again += " " + std::string(line);
  }
  if (lines.empty()) again += " the port could not be opened.";
  door.pc.DelayMs(3000);
  EndProgramWithNote(door, kCallerLineFailed, "port failed", again);
}

// A local session's keys come from the sysop's terminal only: without one nothing could
// ever be typed, so the session ends before it waits.
void RequireSysopTerminal(Door& door) {
  if (door.pc.NoSysopTerminal())
    EndProgramWithNote(door, kNoSysopTerminalStatus, "no sysop terminal", "");
}

// The socket the BBS passed on becomes the caller's port unless the sysop set the port's
// line; why it cannot is on the local screen by then.
void WireCallerSocket(Door& door) {
  SessionConfig& s = door.config;
  if (!door.pc.WireInheritedLine(s.control.comPort, s.caller.callerSocket,
                                 pc::InheritedLineSpeech::Telnet))
    FatalStartError(door, kCallerLineFailed,
                    "Cannot use the caller's socket " + std::to_string(s.caller.callerSocket),
                    "the handle on line 2 of " + s.switches.dropPath + "DOOR32.SYS");
}

// Chooses the back-end, opens the port; the driver's identification for the report.
std::string ConnectCaller(Door& door) {
  SessionConfig& s = door.config;
  // Before the back-end is chosen, whose identification may already reach the port.
  if (s.caller.callerSocket > 0) WireCallerSocket(door);
  std::string driverText = SelectBackEnd(door, *s.control.portBackEnd);
  OpenSessionPort(door);
  if (!door.port.openSucceeded) PortFailed(door);
  return driverText;
}

// Tells the PC who the session is for and how the caller is connected.
void ReportSessionStart(Door& door) {
  const SessionConfig& s = door.config;
  std::string caller = s.caller.userFirstName;
  if (!s.caller.userLastName.empty()) caller += (caller.empty() ? "" : " ") + s.caller.userLastName;
  door.pc.report().ReportSession(
      {s.switches.nodeNumber, caller, s.caller.localOnly ? 0 : s.control.comPort});
}

}  // namespace

void InitialiseDoorLayer(Door& door) {
  DetectMultitasker(door);
  door.statusLine.countdownOn = true;
}

void StartSession(Door& door, const std::string& controlFileName) {
  SessionConfig& s = door.config;
  ResetAnsiEmulation(door.ansi);
  door.localScreen = LocalScreen{.savedTextMode = VideoMode(door)};
  door.keyInput.waitCounter = 0;
  door.keyInput.stackedInput.clear();
  door.statusLine.helpShown = door.sysopKeyState.inChat = false;
  door.statusLine.statusDirty = true;
  ClearLocalScreen(door);
  door.portOpen = false;
  door.pc.AddExitWork([&door] { SessionExitHandler(door); });
  door.pc.SetBlockedWaitWork([&door] { ServeBlockedOutput(door); });

  // The control file's and the switches' records start from their defaults as it is read.
  s.ports = ReadPortTable(door);
  ReadControlFile(door, controlFileName);
  door.localScreen.screenRows = 25;
  ClearLocalScreen(door);
  SetLocalForeground(door, 7);
  SetLocalBackground(door, 0);
  door.colours.defaultFore = 7;
  door.colours.defaultBack = 0;
  pc::TimeOfDay now = door.pc.Now();
  door.time.startHour = static_cast<uint16_t>(now.hour);
  door.time.startMinute = static_cast<uint16_t>(now.minute);
  door.time.startSecond = static_cast<uint16_t>(now.second);

  if (s.control.bbsType == kLocal) {
    RequireSysopTerminal(door);  // the log-on asks at once
    LocalLogon(door);
  }
  ReadDropFile(door);
  if (s.caller.localOnly) RequireSysopTerminal(door);
  WritePortTable(door, s.ports);
  std::string driverText = s.caller.localOnly ? "" : ConnectCaller(door);

  if (s.switches.ripRequest == RipRequest::Forced && s.caller.localOnly)
    s.caller.graphicsLevel = kRipGraphics;
  if (s.caller.graphicsLevel != kRipGraphics && DetectRip(door))
    s.caller.graphicsLevel = kRipGraphics;
  door.colours.currentFore = door.colours.defaultFore;
  door.colours.currentBack = door.colours.defaultBack;
  if (s.caller.graphicsLevel == kAnsiColourGraphics) {
    SetForeground(door, s.control.statusFore);
    SetBackground(door, s.control.statusBack);
  }
  door.time.timeAdjust = 0;
  for (std::string* name : {&s.caller.userFirstName, &s.caller.userLastName}) {
    *name = UpperCaseText(*name);
    name->resize(gbk::WholeCharactersWithin(*name, kNameLimit));
  }
  if (!s.switches.networkIdle && door.multitasker == kDosWithNetwork) door.multitasker = kDosFive;
  ReportEnvironment(door, driverText);
  ReportSessionStart(door);
}

void HandleCarrierLoss(Door& door) {
  pc::Console& console = door.pc.console();
  console.NewLine();
  console.Write(texts::kCarrierDropped);
  console.NewLine();
  // A line the machine let go says why: the caller may still be there, not reading.
  const std::string& cause = door.pc.lineLossCause();
  if (cause.empty())
    EndProgramWithNote(door, 0, "carrier lost", std::string(texts::kCarrierDropped));
  EndProgramWithNote(door, 0, "carrier lost: " + cause,
                     std::string(texts::kCarrierDropped) + " (" + cause + ")");
}

void ShowLocalScreenOff(Door& door) {
  pc::Console& console = door.pc.console();
  console.MoveCursor(static_cast<int>(80 - door.program.title.size()) / 2, 10);
  console.Write(door.program.title);
  console.MoveCursor(26, 12);
  console.Write(texts::kLocalScreenOff);
  console.MoveCursor(1, 1);
}

}  // namespace door
