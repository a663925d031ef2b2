/*
 * Queries the BIOS for the display adapter, sets the cursor shape and copies the local screen out
 * and back. Showing the cursor needs the character height, which in turn depends on the adapter
 * found. A restore before any save writes zeroed cells and homes the cursor.
 */
#include "door/screen/video.h"

#include <algorithm>

#include "platform/pc/machine.h"

namespace door {

namespace {

pc::Registers VideoCall(pc::Machine& pc, pc::Registers r) {
  pc.Interrupt(0x10, r);
  return r;
}

}  // namespace

AdapterKind DetectAdapter(pc::Machine& pc) {
  pc::Registers ega;
  ega.ax = 0x1200;
  ega.bx = 0x0010;
  ega = VideoCall(pc, ega);
  // A BIOS without this EGA call leaves BX as it was, so a changed BX proves EGA or later.
  if (ega.bx != 0x0010) return ega.bh() == 0 ? AdapterKind::EgaColour : AdapterKind::EgaMono;
  pc::Registers equipment;
  pc.Interrupt(0x11, equipment);
  // Bits 4-5 hold the initial video mode; both set means monochrome.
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
      r.ax = 0x1130;
      return VideoCall(pc, r).cx;
    }
  }
}

void HideCursor(pc::Machine& pc) {
  pc::Registers r;
  r.ax = 0x0100;
  // Bit 5 of the start line turns the cursor off.
  r.cx = 0x2000;
  VideoCall(pc, r);
}

void ShowCursor(pc::Machine& pc) {
  int height = CharacterHeight(pc);
  pc::Registers r;
  r.ax = 0x0100;
  // The bottom two scan lines: height 8 gives 0x0607, height 14 gives 0x0C0D.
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
