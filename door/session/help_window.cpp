#include "door/session/help_window.h"

#include <cstdint>

#include "door/screen/video.h"
#include "door/session/terminal.h"
#include "door/state/door.h"
#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

constexpr int kLeft = 30, kTop = 7, kRight = 60, kBottom = 23;
constexpr uint8_t kMonoTextMode = 7;
constexpr uint8_t kLastColourTextMode = 3;

// The screen can be saved only while the adapter shows text.
bool InTextMode(Door& door) {
  pc::Registers r;
  r.ax = pc::Ax(pc::video::kGetMode);
  door.pc.Interrupt(pc::kVideoInterrupt, r);
  return r.al() <= kLastColourTextMode || r.al() == kMonoTextMode;
}

}  // namespace

void ShowHelpWindow(Door& door) {
  pc::Console& console = door.pc.console();
  bool saved = InTextMode(door);
  if (saved) SaveScreen(door.pc, door.screenSave);
  console.SetWindow(kLeft, kTop, kRight, kBottom);
  console.Write("F3--- :-)");
  console.NewLine();
  // Holds the program until Enter; the line itself is not used.
  ReadLocalLine(door, LocalLineWait::WholeSession);
  console.SetWindow(1, 1, pc::VideoBios::kColumns, door.localScreen.screenRows - 1);
  if (saved) RestoreScreen(door.pc, door.screenSave);
}

}  // namespace door
