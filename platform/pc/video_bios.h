// The video BIOS (INT 10h, INT 11h) and the text screen it owns, as at B800h.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/registers.h"
#include "platform/pc/text_screen.h"

namespace pc {

enum class VideoAdapter { Monochrome, Colour, EgaMono, Vga };

class VideoBios {
 public:
  static constexpr int kColumns = kTextColumns;
  static constexpr int kRows = kTextRows;
  static constexpr int kScreenBytes = kTextScreenBytes;
  static constexpr uint8_t kColourTextMode = 3;
  static constexpr uint8_t kMonoTextMode = 7;

  explicit VideoBios(VideoAdapter adapter = VideoAdapter::Vga);

  void Interrupt10(Registers& r);
  uint16_t EquipmentList() const;  // INT 11h

  // Text screen memory: a character byte and an attribute byte per cell.
  std::array<uint8_t, kScreenBytes>& screen() { return screen_; }
  const std::array<uint8_t, kScreenBytes>& screen() const { return screen_; }
  void PutCell(int row, int column, uint8_t character, uint8_t attribute) {
    uint8_t* cell = &screen_[(row * kColumns + column) * 2];
    if (cell[0] == character && cell[1] == attribute) return;
    cell[0] = character;
    cell[1] = attribute;
    changed_ = true;
  }
  // `count` cells from `column` of `row` take the characters given, all in one attribute.
  void PutCells(int row, int column, const char* characters, int count, uint8_t attribute);
  // Columns [left, right] of `row` all become one character in one attribute.
  void FillCells(int row, int left, int right, uint8_t character, uint8_t attribute);
  // Moves the cells of columns [left, right] of each row in (top, bottom] one row up.
  void ScrollUp(int top, int bottom, int left, int right);
  uint8_t CharacterAt(int row, int column) const { return screen_[(row * kColumns + column) * 2]; }
  uint8_t AttributeAt(int row, int column) const {
    return screen_[(row * kColumns + column) * 2 + 1];
  }

  // Cursor in screen coordinates, from 0.
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  void SetCursor(int row, int column) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    cursorRow_ = row;
    cursorColumn_ = column;
    changed_ = true;
  }
  uint8_t cursorStart() const { return cursorStart_; }
  uint8_t cursorEnd() const { return cursorEnd_; }
  bool cursorVisible() const { return (cursorStart_ & 0x20) == 0; }

  uint8_t mode() const { return mode_; }
  int characterHeight() const;

  // True once after anything visible changed: tells the host view to redraw.
  bool TakeChanged();

 private:
  void SetMode(uint8_t mode);

  VideoAdapter adapter_;
  std::array<uint8_t, kScreenBytes> screen_{};
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  uint8_t cursorStart_;
  uint8_t cursorEnd_;
  uint8_t mode_;
  bool changed_ = true;
};

}  // namespace pc
