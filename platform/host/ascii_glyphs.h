// How the PC's bytes look on a terminal that is shown plain ASCII only: each code page
// 437 glyph as a look-alike ASCII character or one of the terminal's line-drawing
// characters.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

struct AsciiGlyph {
  char character;    // printable ASCII; with lineDrawing, the VT100 letter curses maps
  bool lineDrawing;  // one of curses' line-drawing characters (ACS)
};

AsciiGlyph Cp437ToAscii(uint8_t byte);

// A GB2312 box line over its two columns: its line-drawing letter in the first, and in the
// second a horizontal line where it goes on to the right, else a blank. Nothing for any
// other character.
struct AsciiPair {
  AsciiGlyph first, second;
};
std::optional<AsciiPair> BoxLineToAscii(char32_t character);

}  // namespace host
