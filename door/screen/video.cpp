#include "door/screen/video.h"

#include <algorithm>

#include "door/door.h"

namespace door {

namespace {

pc::Registers VideoCall(Door& door, pc::Registers r) {
  door.pc.Interrupt(0x10, r);
  return r;
}

}  // namespace

AdapterKind DetectAdapter(Door& door) {
  pc::Registers ega;
  ega.ax = 0x1200;
  ega.bx = 0x0010;
  ega = VideoCall(door, ega);
  if (ega.bx != 0x0010) return ega.bh() == 0 ? AdapterKind::EgaColour : AdapterKind::EgaMono;
  pc::Registers equipment;
  door.pc.Interrupt(0x11, equipment);
  return ((equipment.ax >> 4) & 0x03) == 0x03 ? AdapterKind::Monochrome : AdapterKind::Colour;
}

int CharacterHeight(Door& door) {
  switch (DetectAdapter(door)) {
    case AdapterKind::Colour:
      return 8;
    case AdapterKind::Monochrome:
      return 14;
    default: {
      pc::Registers r;
      r.ax = 0x1130;
      return VideoCall(door, r).cx;
    }
  }
}

void HideCursor(Door& door) {
  pc::Registers r;
  r.ax = 0x0100;
  r.cx = 0x2000;
  VideoCall(door, r);
}

void ShowCursor(Door& door) {
  int height = CharacterHeight(door);
  pc::Registers r;
  r.ax = 0x0100;
  r.cx = static_cast<uint16_t>(((height - 2) << 8) | (height - 1));
  VideoCall(door, r);
}

void SaveScreen(Door& door) {
  const auto& screen = door.pc.video().screen();
  std::copy(screen.begin(), screen.end(), door.screenSave.cells.begin());
  door.screenSave.cursorColumn = door.pc.console().CursorColumn();
  door.screenSave.cursorRow = door.pc.console().CursorRow();
}

void RestoreScreen(Door& door) {
  pc::VideoBios& video = door.pc.video();
  const auto& saved = door.screenSave.cells;
  for (int row = 0; row < pc::VideoBios::kRows; ++row)
    for (int column = 0; column < pc::VideoBios::kColumns; ++column) {
      int at = (row * pc::VideoBios::kColumns + column) * 2;
      video.PutCell(row, column, saved[at], saved[at + 1]);
    }
  door.pc.console().MoveCursor(door.screenSave.cursorColumn, door.screenSave.cursorRow);
}

bool FileExists(Door& door, const std::string& name) {
  return door.pc.files().Exists(name);
}

}  // namespace door
