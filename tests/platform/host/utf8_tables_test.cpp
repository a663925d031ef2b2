/*
 * Checks the glyph tables in two ways. Two sweeps over the pairs with both bytes from A1h to FEh
 * compare each glyph with the character the pair converts to and with the C library's idea of its
 * width. Fixed cases then pin the exact text of chosen glyphs, the pairs and characters that have
 * no counterpart, and three CP437 bytes.
 */
#include "platform/host/utf8_tables.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cwchar>
#include <string>

#include "platform/host/charset.h"

namespace host {
namespace {

TEST(Utf8TablesTest, EveryGb2312CharacterGoesBothWays) {
  int characters = 0;
  for (int lead = 0xA1; lead <= 0xFE; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      std::optional<char32_t> character = Gb2312PairToUnicode(lead, trail);
      const Utf8Glyph& glyph = Gb2312Glyph(lead, trail);
      if (!character) {
        // Size 0 is how the table marks a pair with no character.
        EXPECT_EQ(glyph.size, 0) << lead << " " << trail;
        continue;
      }
      ++characters;
      std::string utf8 = EncodeUtf8(*character);
      // Only the start is compared, since a glyph may carry a filler after its character.
      EXPECT_EQ(glyph.text().substr(0, utf8.size()), utf8) << lead << " " << trail;
      EXPECT_EQ(Gb2312PairOf(*character), lead << 8 | trail) << lead << " " << trail;
    }
  }
  EXPECT_EQ(characters, 7445);  // 6763 Chinese characters and 682 others
}

TEST(Utf8TablesTest, EveryGb2312CharacterTakesTwoColumns) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  // mbrtowc and wcwidth go by the calling thread's locale, which uselocale sets for this thread
  // alone.
  locale_t previous = uselocale(utf8);
  for (int lead = 0xA1; lead <= 0xFE; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      std::optional<char32_t> character = Gb2312PairToUnicode(lead, trail);
      if (!character) continue;
      std::string_view text = Gb2312Glyph(lead, trail).text();
      // What follows the character's own bytes: "┏━" is six bytes, three for the corner, which
      // leaves "━".
      std::string_view second = text.substr(EncodeUtf8(*character).size());
      int secondWidth = 0;
      if (!second.empty()) {
        // A blank, or a box line run on.
        wchar_t filler = 0;
        // Consuming all the bytes proves that the filler is exactly one character.
        ASSERT_EQ(mbrtowc(&filler, second.data(), second.size(), nullptr), second.size());
        EXPECT_TRUE(filler == L' ' || (filler >= 0x2500 && filler <= 0x254B)) << uint32_t(filler);
        secondWidth = wcwidth(filler);
      }
      // A narrow character gives 1 + 1, a wide one 2 + 0.
      EXPECT_EQ(wcwidth(static_cast<wchar_t>(*character)) + secondWidth, 2)
          << lead << " " << trail << " U+" << std::hex << uint32_t{*character};
    }
  }
  // A locale must not be freed while the thread still uses it.
  uselocale(previous);
  freelocale(utf8);
}

// Unicode draws these one column wide: a line with a rightward arm runs on through the
// second column, so frames join; anything else keeps a blank there.
TEST(Utf8TablesTest, NarrowCharactersKeepTheirSecondColumn) {
  struct GlyphCase {
    uint8_t lead, trail;
    std::string_view text;
  };
  const GlyphCase cases[] = {
      {0xA9, 0xA5, "━━"}, {0xA9, 0xB3, "┏━"}, {0xA9, 0xC7, "┣━"}, {0xA9, 0xEF, "╋━"},
      {0xA9, 0xA4, "──"}, {0xA9, 0xB0, "┌─"}, {0xA9, 0xC0, "├─"}, {0xA9, 0xE0, "┼─"},
      {0xA9, 0xB1, "┍━"}, {0xA9, 0xB2, "┎─"}, {0xA9, 0xA8, "┄┄"},  // mixed, dashed
      {0xA9, 0xB7, "┓ "}, {0xA9, 0xA7, "┃ "}, {0xA9, 0xCF, "┫ "}, {0xA9, 0xC8, "┤ "},
      {0xA1, 0xF6, "■ "}, {0xA6, 0xC1, "α "}, {0xA1, 0xB0, "“ "}, {0xA3, 0xFE, "￣"},
      {0xD6, 0xD0, "中"},  // wide: nothing beside
  };
  for (const GlyphCase& c : cases) EXPECT_EQ(Gb2312Glyph(c.lead, c.trail).text(), c.text) << c.text;
}

TEST(Utf8TablesTest, WhatIsNoGb2312PairHasNone) {
  // 0 means no pair; 110000h lies just past the last Unicode code point.
  for (char32_t character : {U'A', U'\u0080', U'€', U'한', U'😀', char32_t{0x110000}})
    EXPECT_EQ(Gb2312PairOf(character), 0) << uint32_t{character};
  // 41h is below the lead bytes, FFh just above the trail bytes.
  EXPECT_EQ(Gb2312Glyph(0x41, 0xA1).size, 0);
  EXPECT_EQ(Gb2312Glyph(0xA1, 0xFF).size, 0);
}

TEST(Utf8TablesTest, Cp437GlyphsAreUtf8) {
  EXPECT_EQ(Cp437Glyph(0xC9).text(), "╔");
  EXPECT_EQ(Cp437Glyph(0x80).text(), "Ç");
  EXPECT_EQ(Cp437Glyph(0xFF).text(), "\u00A0");
}

}  // namespace
}  // namespace host
