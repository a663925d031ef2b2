// The PC's bytes as UTF-8 glyphs, for a caller whose terminal speaks UTF-8, over the
// columns the PC gives them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace host {

// How a UTF-8 terminal draws the characters Unicode calls East Asian ambiguous (box
// lines, Greek letters, quote marks, most of GBK's symbols): one column, as most do, or
// two, as terminals set for CJK text do.
enum class AmbiguousWidth { Narrow, Wide };

// A glyph's UTF-8 bytes, ready to send: a character and what fills its second column.
struct Utf8Glyph {
  std::array<char, 6> bytes{};
  uint8_t size = 0;  // 0: no glyph
  std::string_view text() const { return {bytes.data(), size}; }
};

// What a GBK character shows on a Unicode terminal, over the same two columns. Where the
// terminal draws it one column wide (a Greek letter, a quote mark) a blank follows it, a
// box line with a rightward arm its own horizontal line, so that frames join. No glyph
// (size 0) for a pair that is not an assigned character.
Utf8Glyph GbkGlyph(uint8_t lead, uint8_t trail, AmbiguousWidth width);

// The code page 437 glyph of a byte, one column wide. A terminal that draws ambiguous
// characters wide would give most of the high half (box lines, blocks, Greek and
// accented letters) two columns: there every byte from 80h up is its ASCII look-alike.
const Utf8Glyph& Cp437Glyph(uint8_t byte, AmbiguousWidth width);

}  // namespace host
