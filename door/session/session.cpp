#include "door/session/session.h"

#include "door/comm/port_driver.h"
#include "door/door.h"
#include "door/screen/ansi_emulator.h"
#include "door/screen/video.h"
#include "door/session/terminal.h"
#include "door/texts/texts.h"

namespace door {

namespace {

constexpr size_t kNameLimit = 30;

void SetDoorWindow(Door& door) {
  pc::Console& console = door.pc.console();
  console.SetWindow(1, 1, pc::VideoBios::kColumns, door.session.screenRows - 1);
  console.ClearWindow();
}

pc::Registers VideoCall(Door& door, uint16_t ax) {
  pc::Registers r;
  r.ax = ax;
  door.pc.Interrupt(0x10, r);
  return r;
}

void CloseSessionPort(Door& door) {
  if (door.session.portOpen) DrainOutput(door);
  if (!door.session.extendedFossil) ClosePort(door, door.session.comPort);
  door.session.portOpen = false;
}

void SessionExitHandler(Door& door) {
  if (!door.session.localOnly) CloseSessionPort(door);
  if (VideoCall(door, 0x0F00).al() != door.session.savedTextMode)
    VideoCall(door, door.session.savedTextMode);
  ShowCursor(door);
}

// Until the control file and drop files are read, every session is a local one with
// the sysop as the caller.
void ReadLocalDefaults(Door& door) {
  DoorSession& s = door.session;
  s.localOnly = true;
  s.userFirstName = s.sysopFirstName;
  s.userLastName = s.sysopLastName;
  s.minutesAllowed = static_cast<int16_t>(s.maxTime);
}

}  // namespace

void StartSession(Door& door, const std::string&) {
  DoorSession& s = door.session;
  ResetAnsiEmulation(door);
  s.savedTextMode = VideoCall(door, 0x0F00).al();
  s.localAnsiOn = s.useFossil = s.useDigi = false;
  s.screenRows = 25;
  s.waitCounter = 0;
  s.helpShown = s.inChat = false;
  SetDoorWindow(door);
  s.nodeNumber = 1;
  s.statusFore = 7;
  s.statusBack = 1;
  s.ripForced = 0;
  s.comPort = 0;
  s.stackedInput.clear();
  s.portOpen = false;
  door.pc.AddExitWork([&door] { SessionExitHandler(door); });
  s.statusDirty = true;
  ReadLocalDefaults(door);
  SetLocalForeground(door, 7);
  SetLocalBackground(door, 0);
  s.defaultFore = 7;
  s.defaultBack = 0;
  pc::TimeOfDay now = door.pc.Now();
  s.startHour = static_cast<uint16_t>(now.hour);
  s.startMinute = static_cast<uint16_t>(now.minute);
  s.startSecond = static_cast<uint16_t>(now.second);
  s.currentFore = s.defaultFore;
  s.currentBack = s.defaultBack;
  s.timeAdjust = 0;
  s.userFirstName = UpperCaseText(s.userFirstName).substr(0, kNameLimit);
  s.userLastName = UpperCaseText(s.userLastName).substr(0, kNameLimit);
}

void HandleCarrierLoss(Door& door) {
  pc::Console& console = door.pc.console();
  console.NewLine();
  console.Write(texts::kCarrierDropped);
  console.NewLine();
  EndProgram(door, 0);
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
