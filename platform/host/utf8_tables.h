// The PC's bytes as UTF-8 glyphs, for a caller whose terminal speaks UTF-8, over the
// columns the PC gives them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

// How a UTF-8 terminal draws the characters Unicode calls East Asian ambiguous (box
// lines, Greek letters, quote marks, most of GBK's symbols): one column, as most do, or
// two, as terminals set for CJK text do.
enum class AmbiguousWidth { Narrow, Wide };

// A glyph's UTF-8 bytes, ready to send: a character and what fills its second column.
struct Utf8Glyph {
  static constexpr size_t kMostBytes = 6;
  std::array<char, kMostBytes> bytes{};
  uint8_t size = 0;  // 0: no glyph
  std::string_view text() const { return {bytes.data(), size}; }
};

// What a GBK character shows on a Unicode terminal, over the same two columns. Where the
// terminal draws it one column wide (a Greek letter, a quote mark) a blank follows it, a
// box line with a rightward arm its own horizontal line, so that frames join. No glyph
// (size 0) for a pair that is not an assigned character.
Utf8Glyph GbkGlyph(uint8_t lead, uint8_t trail, AmbiguousWidth width);

// GbkGlyph for one width, keeping the glyphs last made: a screen shows the same few
// characters again and again.
class GbkGlyphs {
 public:
  explicit GbkGlyphs(AmbiguousWidth width) : width_(width) {}
  const Utf8Glyph& Of(uint8_t lead, uint8_t trail) {
    auto pair = static_cast<uint16_t>(lead << 8 | trail);
    Kept& kept = kept_[static_cast<uint16_t>(uint32_t{pair} * kSpread) >> 8];
    if (kept.pair != pair) kept = Kept{pair, GbkGlyph(lead, trail, width_)};
    return kept.glyph;
  }

 private:
  // Spreads the pairs of a row, and the rows, over the places (2^16 over the golden ratio).
  static constexpr uint16_t kSpread = 40503;
  struct Kept {
    uint16_t pair = 0;  // no pair: every lead is 81h or more
    Utf8Glyph glyph;
  };
  AmbiguousWidth width_;
  std::array<Kept, 0x100> kept_{};
};

// The code page 437 glyph of a byte, one column wide. A terminal that draws ambiguous
// characters wide would give most of the high half (box lines, blocks, Greek and
// accented letters) two columns: there every byte from 80h up is its ASCII look-alike.
const Utf8Glyph& Cp437Glyph(uint8_t byte, AmbiguousWidth width);

}  // namespace host
