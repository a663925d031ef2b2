// How the PC's bytes look on a terminal that is shown plain ASCII only: each code page
// 437 glyph as a look-alike ASCII character or one of the terminal's line-drawing
// characters.
#pragma once

#include <cstdint>

namespace host {

struct AsciiGlyph {
  char character;    // printable ASCII; with lineDrawing, the VT100 letter curses maps
  bool lineDrawing;  // one of curses' line-drawing characters (ACS)
};

AsciiGlyph Cp437ToAscii(uint8_t byte);

}  // namespace host
