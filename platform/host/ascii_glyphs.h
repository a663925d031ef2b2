// How the PC's bytes look on a terminal that is shown plain ASCII only: each code page
// 437 glyph, and the GB2312 characters that have one, as look-alike ASCII characters or
// the terminal's line-drawing characters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace host {

struct AsciiGlyph {
  char character;    // printable ASCII; with lineDrawing, the VT100 letter curses maps
  bool lineDrawing;  // one of curses' line-drawing characters (ACS)
};

AsciiGlyph Cp437ToAscii(uint8_t byte);

// The same in printable ASCII alone, for a terminal whose line drawing cannot be used:
// lines as - and |, corners and tees as +, shades and blocks as #.
char Cp437ToPlainAscii(uint8_t byte);

// A GB2312 character over its two columns: a box-drawing character as its line drawing
// with its rightward line carried on through the second column (so frames join), a few
// symbols as their look-alikes, the full-width space as two blanks. Nothing for the rest.
std::optional<std::array<AsciiGlyph, 2>> Gb2312ToAscii(char32_t character);

}  // namespace host
