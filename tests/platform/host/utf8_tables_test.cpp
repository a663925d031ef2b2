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
        EXPECT_EQ(glyph.size, 0) << lead << " " << trail;
        continue;
      }
      ++characters;
      std::string utf8 = EncodeUtf8(*character);
      EXPECT_EQ(glyph.text().substr(0, utf8.size()), utf8) << lead << " " << trail;
      EXPECT_EQ(Gb2312PairOf(*character), lead << 8 | trail) << lead << " " << trail;
    }
  }
  EXPECT_EQ(characters, 7445);  // 6763 Chinese characters and 682 others
}

TEST(Utf8TablesTest, EveryGb2312CharacterTakesTwoColumns) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  locale_t previous = uselocale(utf8);
  for (int lead = 0xA1; lead <= 0xFE; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      std::optional<char32_t> character = Gb2312PairToUnicode(lead, trail);
      if (!character) continue;
      std::string_view text = Gb2312Glyph(lead, trail).text();
      bool padded = text.size() > EncodeUtf8(*character).size();
      if (padded) {
        EXPECT_EQ(text.back(), ' ');
      }
      EXPECT_EQ(wcwidth(static_cast<wchar_t>(*character)) + (padded ? 1 : 0), 2)
          << lead << " " << trail << " U+" << std::hex << uint32_t{*character};
    }
  }
  uselocale(previous);
  freelocale(utf8);
}

TEST(Utf8TablesTest, WhatIsNoGb2312PairHasNone) {
  for (char32_t character : {U'A', U'\u0080', U'€', U'한', U'😀', char32_t{0x110000}})
    EXPECT_EQ(Gb2312PairOf(character), 0) << uint32_t{character};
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
