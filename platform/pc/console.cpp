#include "platform/pc/console.h"

#include <algorithm>

#include "platform/pc/machine.h"

namespace pc {

void Console::SetWindow(int left, int top, int right, int bottom) {
  // A bad window is ignored whole: the old edges and the cursor stay.
  if (left < 1 || top < 1 || right > VideoBios::kColumns || bottom > VideoBios::kRows ||
      left > right || top > bottom)
    return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  video_.SetCursor(top_ - 1, left_ - 1);
}

int Console::CursorColumn() const {
  // One for the BIOS's count from 0, one for the window's count from 1: BIOS column 9 with left_
  // 10 gives 1.
  return video_.cursorColumn() + 2 - left_;
}
int Console::CursorRow() const {
  return video_.cursorRow() + 2 - top_;
}

void Console::MoveCursor(int column, int row) {
  int x = column + left_ - 1;
  int y = row + top_ - 1;
  if (column < 1 || row < 1 || x > right_ || y > bottom_) return;
  video_.SetCursor(y - 1, x - 1);
}

void Console::Scroll() {
  video_.ScrollUp(top_ - 1, bottom_ - 1, left_ - 1, right_ - 1);
  video_.FillCells(bottom_ - 1, left_ - 1, right_ - 1, ' ', attribute_);
}

void Console::WriteAtEdgeOrAct(uint8_t c) {
  int x = video_.cursorColumn() + 1;  // screen coordinates from 1
  int y = video_.cursorRow() + 1;
  switch (c) {
    case 7:
      machine_.Beep();
      return;
    case 8:
      // Only moves, and stops at the left edge; erasing takes "\b \b", as ReadLine sends.
      if (x > left_) --x;
      break;
    case 10:
      ++y;
      break;
    case 13:
      x = left_;
      break;
    default:
      video_.PutCell(y - 1, x - 1, c, attribute_);
      // The wrap comes at once, so a glyph in the window's bottom right cell scrolls it.
      if (++x > right_) {
        x = left_;
        ++y;
      }
      break;
  }
  PlaceCursor(x, y);
}

void Console::PlaceCursor(int x, int y) {
  // However far below the window y lies, it scrolls by one row.
  if (y > bottom_) {
    Scroll();
    y = bottom_;
  }
  video_.SetCursor(y - 1, x - 1);
}

void Console::WriteGlyphs(std::string_view glyphs) {
  while (!glyphs.empty()) {
    int row = video_.cursorRow();
    int column = video_.cursorColumn();
    if (row >= bottom_ || column >= right_) {
      // Below the window or right of it: the first glyph scrolls or wraps on its own.
      WriteAtEdgeOrAct(static_cast<uint8_t>(glyphs.front()));
      glyphs.remove_prefix(1);
      continue;
    }
    // As far as the right edge in one go; a glyph in the last column wraps.
    int count = static_cast<int>(std::min<size_t>(glyphs.size(), right_ - column));
    // With column 78, right_ 80 and five glyphs, two go here and three after the wrap.
    video_.PutCells(row, column, glyphs.data(), count, attribute_);
    glyphs.remove_prefix(count);
    if (column + count < right_)
      video_.SetCursor(row, column + count);
    else
      PlaceCursor(left_, row + 2);
  }
}

void Console::Write(std::string_view text) {
  while (!text.empty()) {
    size_t glyphs = 0;
    while (glyphs < text.size() && !Acts(static_cast<uint8_t>(text[glyphs]))) ++glyphs;
    WriteGlyphs(text.substr(0, glyphs));
    // The increment makes remove_prefix drop the acting byte too.
    if (glyphs < text.size()) WriteAtEdgeOrAct(static_cast<uint8_t>(text[glyphs++]));
    text.remove_prefix(glyphs);
  }
}

void Console::ClearWindow() {
  for (int y = top_; y <= bottom_; ++y)
    video_.FillCells(y - 1, left_ - 1, right_ - 1, ' ', attribute_);
  video_.SetCursor(top_ - 1, left_ - 1);
}

void Console::ClearToEndOfLine() {
  int column = video_.cursorColumn();
  if (column < right_) video_.FillCells(video_.cursorRow(), column, right_ - 1, ' ', attribute_);
}

void Console::SetTextColour(int colour) {
  // Colour 20 becomes 84h: colour 4, blinking. The mask 70h drops the old blink bit, so a colour
  // up to 15 ends blinking.
  uint8_t foreground = colour > 15 ? ((colour & 0x0F) | 0x80) : (colour & 0x0F);
  attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | foreground);
}

void Console::SetTextBackground(int colour) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((colour & 0x07) << 4));
}

void Console::PushKey(host::KeyStroke key) {
  keys_.push_back(key.ascii);
  // Both bytes are queued together, so the read after a 0 finds its scan code without waiting.
  if (key.ascii == 0) keys_.push_back(key.scan);
}

void Console::PumpKeyboard() {
  if (keys_.empty()) machine_.PumpSysopKeys();
}

bool Console::KeyPressed() {
  PumpKeyboard();
  return !keys_.empty();
}

uint8_t Console::ReadKey() {
  while (!KeyPressed()) machine_.Idle();
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<uint8_t> Console::KeyAhead(size_t position) {
  PumpKeyboard();
  if (position >= keys_.size()) return std::nullopt;
  return keys_[position];
}

}  // namespace pc
