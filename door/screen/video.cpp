#include "door/screen/video.h"

#include <algorithm>

#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

pc::Registers VideoCall(pc::Machine& pc, pc::Registers r) {
  pc.Interrupt(pc::kVideoInterrupt, r);
  return r;
}

}  // namespace

AdapterKind DetectAdapter(pc::Machine& pc) {
  pc::Registers ega;
  ega.ax = pc::Ax(pc::video::kAlternateSelect);
  ega.bx = pc::video::kEgaInformation;
  ega = VideoCall(pc, ega);
  if (ega.bx != pc::video::kEgaInformation)
    return ega.bh() == 0 ? AdapterKind::EgaColour : AdapterKind::EgaMono;
  pc::Registers equipment;
  pc.Interrupt(pc::kEquipmentInterrupt, equipment);
  return ((equipment.ax >> 4) & 0x03) == 0x03 ? AdapterKind::Monochrome : AdapterKind::Colour;
}

int CharacterHeight(pc::Machine& pc) {
  switch (DetectAdapter(pc)) {
    case AdapterKind::Colour:
      return 8;
    case AdapterKind::Monochrome:
      return 14;
    default: {
      pc::Registers r;
      r.ax = pc::Ax(pc::video::kCharacterGenerator, pc::video::kFontInformation);
      return VideoCall(pc, r).cx;
    }
  }
}

void HideCursor(pc::Machine& pc) {
  pc::Registers r;
  r.ax = pc::Ax(pc::video::kSetCursorShape);
  r.cx = pc::video::kHiddenCursor;
  VideoCall(pc, r);
}

void ShowCursor(pc::Machine& pc) {
  int height = CharacterHeight(pc);
  pc::Registers r;
  r.ax = pc::Ax(pc::video::kSetCursorShape);
  r.cx = static_cast<uint16_t>(((height - 2) << 8) | (height - 1));
  VideoCall(pc, r);
}

void SaveScreen(pc::Machine& pc, ScreenSave& save) {
  const auto& screen = pc.video().screen();
  std::copy(screen.begin(), screen.end(), save.cells.begin());
  save.cursorColumn = pc.console().CursorColumn();
  save.cursorRow = pc.console().CursorRow();
}

void RestoreScreen(pc::Machine& pc, const ScreenSave& save) {
  pc::VideoBios& video = pc.video();
  const auto& saved = save.cells;
  for (int row = 0; row < pc::VideoBios::kRows; ++row)
    for (int column = 0; column < pc::VideoBios::kColumns; ++column) {
      // Two bytes per cell, row by row.
      int at = (row * pc::VideoBios::kColumns + column) * 2;
      video.PutCell(row, column, saved[at], saved[at + 1]);
    }
  pc.console().MoveCursor(save.cursorColumn, save.cursorRow);
}

}  // namespace door
