#include "platform/host/utf8_tables.h"

#include <optional>

#include "platform/host/ascii_glyphs.h"
#include "platform/host/box_drawing.h"
#include "platform/host/charset.h"

namespace host {

namespace {

// Unicode terminals draw characters from here on two columns wide; GBK's letters,
// punctuation, arrows and box lines below it are ambiguous.
constexpr char32_t kFirstWideCharacter = 0x2E80;

// Appends a BMP character's UTF-8 bytes, without a string on the way: every byte the
// UTF-8 caller is sent goes through here.
void Append(Utf8Glyph& glyph, char32_t character) {
  auto put = [&](uint32_t byte) { glyph.bytes[glyph.size++] = static_cast<char>(byte); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | character >> 6);
    put(0x80 | (character & 0x3F));
  } else {
    put(0xE0 | character >> 12);
    put(0x80 | (character >> 6 & 0x3F));
    put(0x80 | (character & 0x3F));
  }
}

// `second` fills the second column of a character drawn one column wide.
Utf8Glyph GlyphOf(char32_t character, std::optional<char32_t> second) {
  Utf8Glyph glyph;
  Append(glyph, character);
  if (second) Append(glyph, *second);
  return glyph;
}

}  // namespace

Utf8Glyph GbkGlyph(uint8_t lead, uint8_t trail, AmbiguousWidth width) {
  std::optional<char32_t> character = GbkPairToUnicode(lead, trail);
  if (!character) return {};
  std::optional<char32_t> second;
  if (width == AmbiguousWidth::Narrow && *character < kFirstWideCharacter)
    second = SecondColumnOf(*character);
  return GlyphOf(*character, second);
}

const Utf8Glyph& Cp437Glyph(uint8_t byte, AmbiguousWidth width) {
  using Glyphs = std::array<Utf8Glyph, 0x100>;
  static const Glyphs narrow = [] {
    Glyphs built;
    for (size_t b = 0; b < built.size(); ++b)
      built[b] = GlyphOf(Cp437ToUnicode(static_cast<uint8_t>(b)), std::nullopt);
    return built;
  }();
  static const Glyphs wide = [] {
    Glyphs built = narrow;
    for (size_t b = 0x80; b < built.size(); ++b)
      built[b] =
          GlyphOf(static_cast<uint8_t>(Cp437ToPlainAscii(static_cast<uint8_t>(b))), std::nullopt);
    return built;
  }();
  return width == AmbiguousWidth::Narrow ? narrow[byte] : wide[byte];
}

}  // namespace host
