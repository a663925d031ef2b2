// The local text console as a DOS program sees it: a window on the text screen with a
// teletype cursor, the text attribute, and the BIOS keyboard.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/terminal_view.h"
#include "platform/pc/video_bios.h"

namespace pc {

class Machine;

class Console {
 public:
  Console(Machine& machine, VideoBios& video) : machine_(machine), video_(video) {}

  // Window in screen coordinates from 1; the cursor goes to its top left.
  void SetWindow(int left, int top, int right, int bottom);
  int windowLeft() const { return left_; }
  int windowTop() const { return top_; }
  int windowRight() const { return right_; }
  int windowBottom() const { return bottom_; }

  // Cursor inside the window, from 1. A position outside the window is ignored.
  int CursorColumn() const;
  int CursorRow() const;
  void MoveCursor(int column, int row);

  // Teletype output: BEL, BS, LF and CR act; every other byte is a glyph.
  void Write(std::string_view text);
  void WriteChar(uint8_t c) {
    // The usual case: a glyph inside the window, short of its right edge.
    int row = video_.cursorRow();
    int column = video_.cursorColumn();
    if (!Acts(c) && column + 1 < right_ && row < bottom_) {
      video_.PutCell(row, column, c, attribute_);
      video_.SetCursor(row, column + 1);
      return;
    }
    WriteAtEdgeOrAct(c);
  }
  // Bytes none of which acts (no BEL, BS, LF or CR): each is shown as its glyph, as
  // WriteChar shows it, but a row at a time.
  void WriteGlyphs(std::string_view glyphs);
  void NewLine() { Write("\r\n"); }
  void ClearWindow();
  void ClearToEndOfLine();

  // Colours 0-15; a foreground above 15 is colour mod 16 blinking.
  void SetTextColour(int colour);
  void SetTextBackground(int colour);
  uint8_t textAttribute() const { return attribute_; }
  void SetTextAttribute(uint8_t attribute) { attribute_ = attribute; }

  // Keyboard: an extended key reads as 0 followed by its scan code.
  bool KeyPressed();
  uint8_t ReadKey();  // waits
  // The key `position` places ahead in the queue (0: the next), left there.
  std::optional<uint8_t> KeyAhead(size_t position);
  void PushKey(host::KeyStroke key);

 private:
  // BEL, BS, LF and CR.
  static bool Acts(uint8_t c) { return c <= 13 && ((1u << c) & 0x2580u) != 0; }
  void WriteAtEdgeOrAct(uint8_t c);
  // The cursor to (x, y), screen coordinates from 1; a y below the window scrolls it.
  void PlaceCursor(int x, int y);
  void Scroll();
  void PumpKeyboard();

  Machine& machine_;
  VideoBios& video_;
  int left_ = 1, top_ = 1, right_ = VideoBios::kColumns, bottom_ = VideoBios::kRows;
  uint8_t attribute_ = 0x07;
  std::deque<uint8_t> keys_;
};

}  // namespace pc
