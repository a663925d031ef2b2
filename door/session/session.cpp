#include "door/session/session.h"

#include "door/comm/digi_port.h"
#include "door/comm/fossil_port.h"
#include "door/comm/port_driver.h"
#include "door/comm/uart_port.h"
#include "door/config/control_file.h"
#include "door/config/drop_files.h"
#include "door/door.h"
#include "door/screen/ansi_emulator.h"
#include "door/screen/video.h"
#include "door/session/environment.h"
#include "door/session/farewell.h"
#include "door/session/terminal.h"
#include "door/texts/texts.h"

namespace door {

namespace {

constexpr size_t kNameLimit = 30;
constexpr uint8_t kRipLevel = 5;
constexpr uint8_t kAnsiColourLevel = 3;
constexpr uint8_t kDosWithNetwork = 5;
constexpr uint8_t kDosFive = 6;

pc::Registers VideoCall(Door& door, uint16_t ax) {
  pc::Registers r;
  r.ax = ax;
  door.pc.Interrupt(0x10, r);
  return r;
}

uint8_t VideoMode(Door& door) {
  return VideoCall(door, 0x0F00).al();
}

// The whole local screen cleared, then the door window above the status row.
void ClearLocalScreen(Door& door) {
  pc::Console& console = door.pc.console();
  console.SetWindow(1, 1, pc::VideoBios::kColumns, pc::VideoBios::kRows);
  console.ClearWindow();
  console.SetWindow(1, 1, pc::VideoBios::kColumns, door.session.screenRows - 1);
}

void OpenSessionPort(Door& door) {
  DoorSession& s = door.session;
  OpenPort(door, s.comPort);
  SetLineRate(door, s.lockedBaud != 0 ? s.lockedBaud : s.baudRate);
  s.portOpen = true;
}

void CloseSessionPort(Door& door) {
  if (door.session.portOpen) DrainOutput(door);
  if (!door.session.extendedFossil) ClosePort(door, door.session.comPort);
  door.session.portOpen = false;
}

void SessionExitHandler(Door& door) {
  if (!door.session.localOnly) CloseSessionPort(door);
  if (VideoMode(door) != door.session.savedTextMode) VideoCall(door, door.session.savedTextMode);
  ShowCursor(door);
}

// The sysop's line afterwards: what the screen said, on one line, and which port.
std::string PortFailure(const DoorSession& s) {
  std::string port = "COM" + std::to_string(s.comPort) + ": ";
  if (s.useFossil)
    return port +
           "Fossil was not initialized properly! You should change to INTERNAL communications "
           "routines.";
  if (s.useDigi) return port + "DigiDriver was not initialized properly!";
  return port + "the port could not be opened.";
}

// The lines for the sysop when the port would not open; then the program ends.
[[noreturn]] void PortFailed(Door& door) {
  pc::Console& console = door.pc.console();
  console.NewLine();
  if (door.session.useFossil) {
    console.Write("Fossil was not initialized properly! You should change to INTERNAL");
    console.NewLine();
    console.Write("communications routines.");
    console.NewLine();
  } else if (door.session.useDigi) {
    console.Write("DigiDriver was not initialized properly!");
    console.NewLine();
  }
  door.pc.DelayMs(3000);
  EndProgramWithNote(door, 0, "port failed", PortFailure(door.session));
}

// Chooses the back-end, opens the port; the driver's identification for the report.
std::string ConnectCaller(Door& door) {
  DoorSession& s = door.session;
  std::string driverText;
  if (s.useFossil)
    driverText = SelectBackEnd(door, kFossilPort);
  else if (s.useDigi)
    driverText = SelectBackEnd(door, kDigiPort);
  else
    SelectBackEnd(door, kUartPort);
  OpenSessionPort(door);
  if (!door.port.openSucceeded) PortFailed(door);
  return driverText;
}

}  // namespace

void InitialiseDoorLayer(Door& door) {
  DetectMultitasker(door);
  door.session.countdownOn = true;
}

void StartSession(Door& door, const std::string& controlFileName) {
  DoorSession& s = door.session;
  ResetAnsiEmulation(door);
  s.savedTextMode = VideoMode(door);
  s.localAnsiOn = s.useFossil = s.useDigi = false;
  s.screenRows = 25;
  s.waitCounter = 0;
  s.helpShown = s.inChat = false;
  ClearLocalScreen(door);
  s.nodeNumber = 1;
  s.statusFore = 7;
  s.statusBack = 1;
  s.ripForced = 0;
  s.comPort = 0;
  s.stackedInput.clear();
  s.portOpen = false;
  door.pc.AddExitWork([&door] { SessionExitHandler(door); });
  s.statusDirty = true;

  PortTable ports = ReadPortTable(door);
  s.portBase = ports.base;
  s.portIrq = ports.irq;
  ReadControlFile(door, controlFileName);
  s.screenRows = 25;
  ClearLocalScreen(door);
  SetLocalForeground(door, 7);
  SetLocalBackground(door, 0);
  s.defaultFore = 7;
  s.defaultBack = 0;
  pc::TimeOfDay now = door.pc.Now();
  s.startHour = static_cast<uint16_t>(now.hour);
  s.startMinute = static_cast<uint16_t>(now.minute);
  s.startSecond = static_cast<uint16_t>(now.second);

  ReadDropFile(door);
  WritePortTable(door, PortTable{s.portBase, s.portIrq});
  std::string driverText = s.localOnly ? "" : ConnectCaller(door);

  if (s.ripForced == 4 && s.localOnly) s.graphicsLevel = kRipLevel;
  if (s.graphicsLevel != kRipLevel && DetectRip(door)) s.graphicsLevel = kRipLevel;
  s.currentFore = s.defaultFore;
  s.currentBack = s.defaultBack;
  if (s.graphicsLevel == kAnsiColourLevel) {
    SetForeground(door, s.statusFore);
    SetBackground(door, s.statusBack);
  }
  s.timeAdjust = 0;
  s.userFirstName = UpperCaseText(s.userFirstName).substr(0, kNameLimit);
  s.userLastName = UpperCaseText(s.userLastName).substr(0, kNameLimit);
  if (!s.networkIdle && s.multitasker == kDosWithNetwork) s.multitasker = kDosFive;
  ReportEnvironment(door, driverText);
  ReportSessionStart(door);
}

void HandleCarrierLoss(Door& door) {
  pc::Console& console = door.pc.console();
  console.NewLine();
  console.Write(texts::kCarrierDropped);
  console.NewLine();
  EndProgramWithNote(door, 0, "carrier lost", std::string(texts::kCarrierDropped));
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
