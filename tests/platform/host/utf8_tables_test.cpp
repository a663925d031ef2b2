#include "platform/host/utf8_tables.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <array>
#include <cwchar>
#include <string>

#include "platform/host/charset.h"

namespace host {
namespace {

constexpr AmbiguousWidth kNarrow = AmbiguousWidth::Narrow;
constexpr AmbiguousWidth kWide = AmbiguousWidth::Wide;

TEST(Utf8TablesTest, EveryGbkCharacterGoesBothWays) {
  int characters = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      std::optional<char32_t> character = GbkPairToUnicode(lead, trail);
      Utf8Glyph glyph = GbkGlyph(lead, trail, kNarrow);
      if (!character) {
        EXPECT_EQ(glyph.size, 0) << lead << " " << trail;
        continue;
      }
      ++characters;
      std::string utf8 = EncodeUtf8(*character);
      EXPECT_EQ(glyph.text().substr(0, utf8.size()), utf8) << lead << " " << trail;
      EXPECT_EQ(GbkGlyph(lead, trail, kWide).text(), utf8) << lead << " " << trail;
      EXPECT_EQ(GbkPairOf(*character), lead << 8 | trail) << lead << " " << trail;
    }
  }
  EXPECT_EQ(characters, 21791);  // all of GBK, as glibc has it
}

TEST(Utf8TablesTest, EveryGbkCharacterTakesTwoColumns) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  locale_t previous = uselocale(utf8);
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      std::optional<char32_t> character = GbkPairToUnicode(lead, trail);
      if (!character) continue;
      std::string_view text = GbkGlyph(lead, trail, kNarrow).text();
      std::string_view second = text.substr(EncodeUtf8(*character).size());
      int secondWidth = 0;
      if (!second.empty()) {
        // A blank, or a box line run on.
        wchar_t filler = 0;
        ASSERT_EQ(mbrtowc(&filler, second.data(), second.size(), nullptr), second.size());
        EXPECT_TRUE(filler == L' ' || (filler >= 0x2500 && filler <= 0x254B)) << uint32_t(filler);
        secondWidth = wcwidth(filler);
      }
      EXPECT_EQ(wcwidth(static_cast<wchar_t>(*character)) + secondWidth, 2)
          << lead << " " << trail << " U+" << std::hex << uint32_t{*character};
    }
  }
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
  for (const GlyphCase& c : cases)
    EXPECT_EQ(GbkGlyph(c.lead, c.trail, kNarrow).text(), c.text) << c.text;
}

// A terminal that draws them wide gives each its two columns itself: nothing beside.
TEST(Utf8TablesTest, WideAmbiguousCharactersHaveNothingBeside) {
  const std::pair<std::array<uint8_t, 2>, std::string_view> cases[] = {
      {{0xA9, 0xB3}, "┏"}, {{0xA9, 0xA4}, "─"}, {{0xA6, 0xC1}, "α"},
      {{0xA1, 0xA4}, "·"}, {{0xA1, 0xAA}, "—"}, {{0xD6, 0xD0}, "中"},
  };
  for (const auto& [pair, text] : cases) EXPECT_EQ(GbkGlyph(pair[0], pair[1], kWide).text(), text);
}

TEST(Utf8TablesTest, WhatIsNoGbkPairHasNone) {
  for (char32_t character : {U'A', U'\u0080', U'€', U'한', U'😀', U'・', char32_t{0x110000}})
    EXPECT_EQ(GbkPairOf(character), 0) << uint32_t{character};
  EXPECT_EQ(GbkGlyph(0x41, 0xA1, kNarrow).size, 0);
  EXPECT_EQ(GbkGlyph(0xA1, 0xFF, kNarrow).size, 0);
  EXPECT_EQ(GbkGlyph(0xA1, 0x40, kNarrow).size, 0);  // a pair GBK leaves empty
}

TEST(Utf8TablesTest, Cp437GlyphsAreUtf8) {
  EXPECT_EQ(Cp437Glyph(0xC9, kNarrow).text(), "╔");
  EXPECT_EQ(Cp437Glyph(0x80, kNarrow).text(), "Ç");
  EXPECT_EQ(Cp437Glyph(0xFF, kNarrow).text(), "\u00A0");
}

// Where ambiguous characters are wide, code page 437's high half keeps its one column
// as ASCII.
TEST(Utf8TablesTest, Cp437GlyphsForAWideTerminalAreAscii) {
  const std::pair<uint8_t, std::string_view> cases[] = {
      {0xC9, "+"}, {0xCD, "-"}, {0xBA, "|"}, {0xB0, "#"}, {0xDB, "#"}, {0x82, "e"}, {0xF8, "o"},
  };
  for (const auto& [byte, text] : cases)
    EXPECT_EQ(Cp437Glyph(byte, kWide).text(), text) << int{byte};
  for (int byte = 0x80; byte < 0x100; ++byte) {
    std::string_view text = Cp437Glyph(byte, kWide).text();
    ASSERT_EQ(text.size(), 1u) << byte;
    EXPECT_TRUE(text[0] >= 0x20 && text[0] < 0x7F) << byte;
  }
}

}  // namespace
}  // namespace host
