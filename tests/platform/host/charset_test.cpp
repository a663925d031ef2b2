#include "platform/host/charset.h"

#include <gtest/gtest.h>

#include <set>

namespace host {
namespace {

struct GlyphCase {
  uint8_t byte;
  char32_t glyph;
};

TEST(CharsetTest, Cp437BytesShowAsThePcDrawsThem) {
  const GlyphCase cases[] = {
      // Control bytes have pictures, as on the PC screen.
      {0x00, U' '},
      {0x01, U'☺'},
      {0x02, U'☻'},
      {0x07, U'•'},
      {0x08, U'◘'},
      {0x0A, U'◙'},
      {0x0D, U'♪'},
      {0x10, U'►'},
      {0x1A, U'→'},
      {0x1B, U'←'},
      {0x1F, U'▼'},
      {0x7F, U'⌂'},
      // Printable ASCII is itself.
      {0x20, U' '},
      {0x41, U'A'},
      {0x7E, U'~'},
      // The high half, including the first and last byte of each row of sixteen.
      {0x80, U'Ç'},
      {0x8F, U'Å'},
      {0x90, U'É'},
      {0x9B, U'¢'},
      {0x9F, U'ƒ'},
      {0xA0, U'á'},
      {0xAF, U'»'},
      {0xE0, U'α'},
      {0xE1, U'ß'},
      {0xE2, U'Γ'},
      {0xE3, U'π'},
      {0xEF, U'∩'},
      {0xF0, U'≡'},
      {0xFD, U'²'},
      {0xFE, U'■'},
      {0xFF, U'\u00A0'},
      // Single and double box lines and blocks.
      {0xB3, U'│'},
      {0xC4, U'─'},
      {0xDA, U'┌'},
      {0xBF, U'┐'},
      {0xC0, U'└'},
      {0xD9, U'┘'},
      {0xC3, U'├'},
      {0xB4, U'┤'},
      {0xC2, U'┬'},
      {0xC1, U'┴'},
      {0xC5, U'┼'},
      {0xCD, U'═'},
      {0xBA, U'║'},
      {0xC9, U'╔'},
      {0xBB, U'╗'},
      {0xC8, U'╚'},
      {0xBC, U'╝'},
      {0xCC, U'╠'},
      {0xB9, U'╣'},
      {0xCB, U'╦'},
      {0xCA, U'╩'},
      {0xCE, U'╬'},
      {0xB0, U'░'},
      {0xB1, U'▒'},
      {0xB2, U'▓'},
      {0xDB, U'█'},
      {0xDC, U'▄'},
      {0xDD, U'▌'},
      {0xDE, U'▐'},
      {0xDF, U'▀'},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

TEST(CharsetTest, EveryCp437GlyphIsPrintableAndDistinct) {
  std::set<char32_t> glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    char32_t glyph = Cp437ToUnicode(byte);
    EXPECT_GE(glyph, U' ') << "byte " << byte;
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "byte " << byte;
    glyphs.insert(glyph);
  }
  EXPECT_EQ(glyphs.size(), 255u);  // only 0x00 and 0x20 share the blank
}

TEST(CharsetTest, Gb2312PairsBecomeTheirCharacters) {
  EXPECT_EQ(Gb2312PairToUnicode(0xC7, 0xEB), U'请');
  EXPECT_EQ(Gb2312PairToUnicode(0xB0, 0xA1), U'啊');  // first Chinese character
  EXPECT_EQ(Gb2312PairToUnicode(0xF7, 0xFE), U'齄');  // last one
  EXPECT_EQ(Gb2312PairToUnicode(0xD6, 0xD0), U'中');
  EXPECT_EQ(Gb2312PairToUnicode(0xA1, 0xA1), U'\u3000');  // ideographic space
  EXPECT_EQ(Gb2312PairToUnicode(0xA6, 0xC1), U'α');
}

TEST(CharsetTest, PairsOutsideGb2312AreNotCharacters) {
  const uint8_t pairs[][2] = {
      {0xAA, 0xA1},  // a row GB2312 leaves empty
      {0xC7, 0x41},  // second byte below 0xA1
      {0x41, 0xC7},  // first byte below 0xA1
      {0xC7, 0xFF},  // second byte above 0xFE
      {0xFF, 0xC7},  // first byte above 0xFE
  };
  for (const auto& pair : pairs) {
    EXPECT_EQ(Gb2312PairToUnicode(pair[0], pair[1]), std::nullopt)
        << int{pair[0]} << " " << int{pair[1]};
  }
}

TEST(CharsetTest, Utf8TextBecomesGb2312Bytes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"请", "\xC7\xEB"},
      {"a中b",
       "a\xD6\xD0"
       "b"},
      {"plain ASCII\r", "plain ASCII\r"},
      {"😀x", "x"},             // not in GB2312: dropped
      {"한z", "z"},            // Korean: dropped
      {"\xE8\xAFz", "z"},      // a broken character: dropped
      {"a\xE8\xAF", "a"},      // cut short at the end: dropped
      {"\xFF请", "\xC7\xEB"},  // a byte that never starts UTF-8
      {"", ""},
  };
  for (const auto& [utf8, gb2312] : cases) EXPECT_EQ(Utf8ToGb2312(utf8), gb2312) << utf8;
}

TEST(CharsetTest, LongTextIsConvertedWhole) {
  std::string utf8;
  std::string gb2312;
  for (int i = 0; i < 500; ++i) {
    utf8 += "请x";
    gb2312 += "\xC7\xEBx";
  }
  EXPECT_EQ(Utf8ToGb2312(utf8), gb2312);
}

TEST(CharsetTest, CharactersEncodeAsUtf8) {
  EXPECT_EQ(EncodeUtf8(U'A'), "A");
  EXPECT_EQ(EncodeUtf8(U'é'), "\xC3\xA9");
  EXPECT_EQ(EncodeUtf8(U'请'), "\xE8\xAF\xB7");
  EXPECT_EQ(EncodeUtf8(U'😀'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(EncodeUtf8(0x110000), "");
}

// The door's last line, as the sysop reads it outside the PC's screen.
TEST(CharsetTest, PcTextBecomesUtf8WithoutControlBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Carrier Dropped, returning to BBS.", "Carrier Dropped, returning to BBS."},
      {"\xD5\xBE\xB3\xA4"
       "BBS!",
       "站长BBS!"},                                // the sysop ... BBS
      {"\a\aERROR: x\r\n\x1b[0m", "ERROR: x[0m"},  // bells, line ends and ESC dropped
      {"\xB3 \xC4\xC4\xC4", "│ ───"},              // code page 437 where no pair is
      {"end \xD5", "end ╒"},                       // a lead byte with no trail
  };
  for (const auto& [pc, utf8] : cases) EXPECT_EQ(PcTextToUtf8(pc), utf8) << pc;
}

TEST(CharsetTest, LineDrawingRunsAreToldFromChineseText) {
  auto run = [](std::string_view bytes) {
    return IsLineDrawingRun({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  };
  // The local log-on box lines: odd length.
  EXPECT_TRUE(run("\xDA\xC4\xC4\xC4\xBF"));
  EXPECT_TRUE(run("\xB3"));
  // An even line holds three equal bytes side by side.
  EXPECT_TRUE(run("\xC9\xCD\xCD\xCD\xCD\xBB"));
  // Chinese: 子言 has every byte in the box range but is neither; 请 is outside it.
  EXPECT_FALSE(run("\xD7\xD3\xD1\xD4"));
  EXPECT_FALSE(run("\xC7\xEB"));
  EXPECT_FALSE(run("\xC7\xEB\xB3"));
  // 行 is two equal bytes: still Chinese.
  EXPECT_FALSE(run("\xD0\xD0"));
}

}  // namespace
}  // namespace host
