// Lookup tables between the PC's bytes and UTF-8, for a caller whose terminal speaks
// UTF-8: built once, the first time they are needed, so no byte costs a conversion call.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace host {

// A glyph's UTF-8 bytes, ready to send: a character and what fills its second column.
struct Utf8Glyph {
  std::array<char, 6> bytes{};
  uint8_t size = 0;  // 0: no glyph
  std::string_view text() const { return {bytes.data(), size}; }
};

// What a GB2312 pair shows on a Unicode terminal, over the same two columns: a character
// such terminals draw one column wide (a Greek letter, a quote mark) has a blank after it,
// a box line with a rightward arm its own horizontal line, so that frames join.
// No glyph (size 0) for a pair that is not an assigned character.
const Utf8Glyph& Gb2312Glyph(uint8_t lead, uint8_t trail);

// The code page 437 glyph of a byte.
const Utf8Glyph& Cp437Glyph(uint8_t byte);

// A character's GB2312 pair as lead << 8 | trail; 0 when GB2312 lacks it.
uint16_t Gb2312PairOf(char32_t character);

}  // namespace host
