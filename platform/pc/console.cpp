#include "platform/pc/console.h"

#include <algorithm>

#include "platform/pc/machine.h"

namespace pc {

void Console::SetWindow(int left, int top, int right, int bottom) {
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
      if (++x > right_) {
        x = left_;
        ++y;
      }
      break;
  }
  if (y > bottom_) {
    Scroll();
    y = bottom_;
  }
  video_.SetCursor(y - 1, x - 1);
}

// As WriteChar for each byte: a run of glyphs that ends short of the row's right edge
// goes into the row at once, every other byte one at a time.
void Console::Write(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    int row = video_.cursorRow();
    int column = video_.cursorColumn();
    int room = row < bottom_ ? std::max(right_ - 1 - column, 0) : 0;
    const char* run = at;
    const char* const stop = end - at > room ? at + room : end;
    while (at != stop && !Acts(static_cast<uint8_t>(*at))) ++at;
    if (at == run) {
      WriteChar(static_cast<uint8_t>(*at++));
      continue;
    }
    int count = static_cast<int>(at - run);
    video_.PutCells(row, column, run, count, attribute_);
    video_.SetCursor(row, column + count);
  }
}

void Console::ClearWindow() {
  for (int y = top_; y <= bottom_; ++y)
    for (int x = left_; x <= right_; ++x) video_.PutCell(y - 1, x - 1, ' ', attribute_);
  video_.SetCursor(top_ - 1, left_ - 1);
}

void Console::ClearToEndOfLine() {
  int y = video_.cursorRow();
  for (int x = video_.cursorColumn() + 1; x <= right_; ++x)
    video_.PutCell(y, x - 1, ' ', attribute_);
}

void Console::SetTextColour(int colour) {
  uint8_t foreground = colour > 15 ? ((colour & 0x0F) | 0x80) : (colour & 0x0F);
  attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | foreground);
}

void Console::SetTextBackground(int colour) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((colour & 0x07) << 4));
}

void Console::PushKey(host::KeyStroke key) {
  keys_.push_back(key.ascii);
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

std::string Console::ReadLine(size_t maxLength) {
  std::string line;
  for (;;) {
    uint8_t key = ReadKey();
    if (key == 0) {
      ReadKey();  // the scan code of an extended key: no text
    } else if (key == 13) {
      NewLine();
      return line;
    } else if (key == 8) {
      if (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
    } else if (key >= 32 && line.size() < maxLength) {
      line += static_cast<char>(key);
      WriteChar(key);
    }
  }
}

}  // namespace pc
