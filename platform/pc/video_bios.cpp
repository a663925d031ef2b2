#include "platform/pc/video_bios.h"

#include <cstring>

#include "platform/pc/io_map.h"

namespace pc {

VideoBios::VideoBios(VideoAdapter adapter) : adapter_(adapter) {
  bool mono = adapter == VideoAdapter::Monochrome || adapter == VideoAdapter::EgaMono;
  SetMode(mono ? kMonoTextMode : kColourTextMode);
}

void VideoBios::SetMode(uint8_t mode) {
  mode_ = mode;
  for (int i = 0; i < kScreenBytes; i += 2) {
    screen_[i] = ' ';
    screen_[i + 1] = 0x07;
  }
  cursorRow_ = cursorColumn_ = 0;
  int height = characterHeight();
  cursorStart_ = static_cast<uint8_t>(height - 2);
  cursorEnd_ = static_cast<uint8_t>(height - 1);
  changed_ = true;
}

int VideoBios::characterHeight() const {
  switch (adapter_) {
    case VideoAdapter::Colour:
      return 8;
    case VideoAdapter::Monochrome:
    case VideoAdapter::EgaMono:
      return 14;
    case VideoAdapter::Vga:
      return 16;
  }
  return 16;
}

uint16_t VideoBios::EquipmentList() const {
  // Bits 4-5: initial video mode, 11b monochrome 80x25, 10b colour 80x25.
  bool mono = adapter_ == VideoAdapter::Monochrome || adapter_ == VideoAdapter::EgaMono;
  return mono ? 0x0030 : 0x0020;
}

namespace {

// Cells are put together kCellsAtOnce at a time in a row of their own: a loop of fixed
// length over bytes nothing else can reach, which the compiler turns into a few wide
// moves, where a loop over the screen itself moves a byte at a time.
constexpr int kCellsAtOnce = 16;
using CellRow = std::array<uint8_t, 2 * kCellsAtOnce>;

void Interleave(uint8_t* cells, const char* characters, int count, uint8_t attribute) {
  for (int i = 0; i < count; ++i) {
    cells[2 * i] = static_cast<uint8_t>(characters[i]);
    cells[2 * i + 1] = attribute;
  }
}

}  // namespace

void VideoBios::PutCells(int row, int column, const char* characters, int count,
                         uint8_t attribute) {
  uint8_t* cell = &screen_[(row * kColumns + column) * 2];
  for (; count >= kCellsAtOnce; count -= kCellsAtOnce) {
    CellRow cells;
    Interleave(cells.data(), characters, kCellsAtOnce, attribute);
    std::memcpy(cell, cells.data(), cells.size());
    characters += kCellsAtOnce;
    cell += cells.size();
  }
  Interleave(cell, characters, count, attribute);
  changed_ = true;
}

void VideoBios::FillCells(int row, int left, int right, uint8_t character, uint8_t attribute) {
  std::array<char, kCellsAtOnce> same;
  same.fill(static_cast<char>(character));
  CellRow cells;
  Interleave(cells.data(), same.data(), kCellsAtOnce, attribute);
  uint8_t* cell = &screen_[(row * kColumns + left) * 2];
  int count = right - left + 1;
  for (; count >= kCellsAtOnce; count -= kCellsAtOnce, cell += cells.size())
    std::memcpy(cell, cells.data(), cells.size());
  Interleave(cell, same.data(), count, attribute);
  changed_ = true;
}

void VideoBios::ScrollUp(int top, int bottom, int left, int right) {
  changed_ = true;
  if (left == 0 && right == kColumns - 1) {
    // Whole rows lie one after the other: one move.
    std::memmove(&screen_[top * kColumns * 2], &screen_[(top + 1) * kColumns * 2],
                 static_cast<size_t>(bottom - top) * kColumns * 2);
    return;
  }
  size_t width = static_cast<size_t>(right - left + 1) * 2;
  for (int row = top; row < bottom; ++row)
    std::memmove(&screen_[(row * kColumns + left) * 2], &screen_[((row + 1) * kColumns + left) * 2],
                 width);
}

bool VideoBios::TakeChanged() {
  bool was = changed_;
  changed_ = false;
  return was;
}

void VideoBios::Interrupt10(Registers& r) {
  bool ega = adapter_ == VideoAdapter::EgaMono || adapter_ == VideoAdapter::Vga;
  switch (r.ah()) {
    case video::kSetMode:
      SetMode(r.al() & 0x7F);
      break;
    case video::kSetCursorShape:
      cursorStart_ = r.ch();
      cursorEnd_ = r.cl();
      changed_ = true;
      break;
    case video::kSetCursor:
      SetCursor(r.dh(), r.dl());
      break;
    case video::kGetCursor:
      r.dx = static_cast<uint16_t>((cursorRow_ << 8) | cursorColumn_);
      r.cx = static_cast<uint16_t>((cursorStart_ << 8) | cursorEnd_);
      break;
    case video::kGetMode:
      r.ax = static_cast<uint16_t>((kColumns << 8) | mode_);
      r.SetBh(0);
      break;
    case video::kCharacterGenerator:
      if (ega && r.al() == video::kFontInformation) {
        r.cx = static_cast<uint16_t>(characterHeight());
        r.dx = static_cast<uint16_t>((r.dx & 0xFF00) | (kRows - 1));
      }
      break;
    case video::kAlternateSelect:
      // EGA information; without an EGA the call leaves BX as it was.
      if (ega && r.bl() == video::kEgaInformation) {
        bool mono = adapter_ == VideoAdapter::EgaMono;
        r.bx = static_cast<uint16_t>(((mono ? 1 : 0) << 8) | 0x03);
      }
      break;
    default:
      break;
  }
}

}  // namespace pc
