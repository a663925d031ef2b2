#include "platform/host/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <set>
#include <tuple>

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

TEST(CharsetTest, GbkPairsBecomeTheirCharacters) {
  const std::tuple<uint8_t, uint8_t, char32_t> cases[] = {
      {0xC7, 0xEB, U'请'},
      {0xB0, 0xA1, U'啊'},  // GB2312's first Chinese character
      {0xF7, 0xFE, U'齄'},
      {0xA1, 0xA1, U'\u3000'},  // ideographic space
      {0xA6, 0xC1, U'α'},
      {0xE9, 0x46, U'镕'},  // GBK beyond GB2312, trail in ASCII
      {0x86, 0xB4, U'喆'},
      {0x88, 0xD2, U'堃'},
      {0xAB, 0x68, U'玥'},
      {0x81, 0x40, U'丂'},
      // What every input method means by them, not glibc's GB2312 ・ and ―.
      {0xA1, 0xA4, U'·'},
      {0xA1, 0xAA, U'—'},
  };
  for (auto [lead, trail, character] : cases)
    EXPECT_EQ(GbkPairToUnicode(lead, trail), character) << int{lead} << " " << int{trail};
}

// The table is read from the C library's converter at build time: every pair must still
// be what the converter makes of it here, a character or none.
TEST(CharsetTest, EveryGbkPairIsWhatTheLibrarysConverterMakesOfIt) {
  iconv_t fromGbk = iconv_open("UTF-32BE", "GBK");
  ASSERT_NE(fromGbk, reinterpret_cast<iconv_t>(-1));
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char utf32[8];
      char* in = pair;
      size_t inLeft = sizeof pair;
      char* out = reinterpret_cast<char*>(utf32);
      size_t outLeft = sizeof utf32;
      iconv(fromGbk, nullptr, nullptr, nullptr, nullptr);
      bool converted = iconv(fromGbk, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) &&
                       inLeft == 0 && outLeft == sizeof utf32 - 4;
      std::optional<char32_t> expected;
      if (converted)
        expected = char32_t{utf32[0]} << 24 | char32_t{utf32[1]} << 16 | char32_t{utf32[2]} << 8 |
                   char32_t{utf32[3]};
      EXPECT_EQ(GbkPairToUnicode(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)), expected)
          << std::hex << lead << " " << trail;
    }
  }
  iconv_close(fromGbk);
}

TEST(CharsetTest, PairsOutsideGbkAreNotCharacters) {
  const uint8_t pairs[][2] = {
      {0xAA, 0xA1},  // a user-defined row
      {0xA1, 0x40},  // a row's part GBK leaves empty
      {0xC7, 0x3F},  // second byte below 0x40
      {0xC7, 0x7F},  // DEL is no trail
      {0x80, 0xC7},  // first byte below 0x81
      {0xC7, 0xFF},  // second byte above 0xFE
      {0xFF, 0xC7},  // first byte above 0xFE
  };
  for (const auto& pair : pairs) {
    EXPECT_EQ(GbkPairToUnicode(pair[0], pair[1]), std::nullopt)
        << int{pair[0]} << " " << int{pair[1]};
  }
}

TEST(CharsetTest, Utf8TextBecomesGbkBytes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"请", "\xC7\xEB"},
      {"a中b",
       "a\xD6\xD0"
       "b"},
      {"A镕喆堃玥B",
       "A\xE9\x46\x86\xB4\x88\xD2\xAB\x68"
       "B"},
      {"·—", "\xA1\xA4\xA1\xAA"},
      {"plain ASCII\r", "plain ASCII\r"},
      {"😀x", "?x"},             // not in GBK: a mark where it stood
      {"한z", "?z"},            // Korean
      {"€", "?"},               // GBK's one byte 80h is no character of the wall's
      {"\xE8\xAFz", "?z"},      // a broken character
      {"a\xE8\xAF", "a?"},      // cut short at the end
      {"\xFF请", "?\xC7\xEB"},  // a byte that never starts UTF-8
      {"", ""},
  };
  for (const auto& [utf8, gbk] : cases) EXPECT_EQ(Utf8ToGbk(utf8), gbk) << utf8;
}

TEST(CharsetTest, LongTextIsConvertedWhole) {
  std::string utf8;
  std::string gbk;
  for (int i = 0; i < 500; ++i) {
    utf8 += "请x";
    gbk += "\xC7\xEBx";
  }
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
}

// Names a BBS wrote: in UTF-8 (王五), in GBK already (王五), and one GBK lacks part of.
TEST(CharsetTest, DropFileNamesBecomeGbk) {
  const std::tuple<std::string_view, std::string_view, std::string_view, int> cases[] = {
      {"\xE7\x8E\x8B\xE4\xBA\x94", "auto", "\xCD\xF5\xCE\xE5", 0},
      {"\xE7\x8E\x8B\xE4\xBA\x94", "utf8", "\xCD\xF5\xCE\xE5", 0},
      {"\xE7\x8E\x8B\xE4\xBA\x94", "gbk", "\xE7\x8E\x8B\xE4\xBA\x94", 0},
      {"\xCD\xF5\xCE\xE5", "auto", "\xCD\xF5\xCE\xE5", 0},
      {"\xCD\xF5\xCE\xE5", "gb2312", "\xCD\xF5\xCE\xE5", 0},
      {"\xCD\xF5\xCE\xE5", "utf8", "????", 4},
      {"JOHN", "auto", "JOHN", 0},
      {"KIM \xED\x95\x9C", "auto", "KIM ?", 1},  // 한
  };
  for (auto [name, charset, gbk, replaced] : cases) {
    int count = 0;
    EXPECT_EQ(DropFileNameToGbk(name, charset, count), gbk) << name << " " << charset;
    EXPECT_EQ(count, replaced) << name << " " << charset;
  }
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
      {"\xB3 \xC4 ", "│ ─ "},                      // code page 437 where no pair is
      {"end \xD5", "end ╒"},                       // a lead byte with no trail
      {"\xD0\xD0\xD0\xD0 ok", "行行 ok"},          // words are never art
      {"\xCD\xF5\xAB\x68", "王玥"},                // a trail byte in ASCII's range
  };
  for (const auto& [pc, utf8] : cases) EXPECT_EQ(PcTextToUtf8(pc), utf8) << pc;
}

// Code page 437 art only where the bytes cannot be whole GBK characters; a caller's words
// whose bytes all lie among the box lines stay words.
TEST(CharsetTest, ArtIsSeenOnlyWhereTheBytesCannotBeText) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // bytes, then '#' under each byte of art
      {"\xDA\xC4\xC4\xC4\xBF ", "##### "},  // the local log-on's box: a lead left alone
      {"\xB3 F1", "#   "},
      {"\xC9\xCD\xCD\xCD\xCD\xCD\xBB\r", "####### "},
      {"\xD0\xD0\xD0\xD0 ok", "       "},                                      // 行行 ok
      {"\xD6\xD6\xD6\xD6", "    "},                                            // 种种
      {"\xCE\xD2\xC3\xC7\xC8\xC8\xC8\xC8\xC4\xD6\xC4\xD6 ", "             "},  // 我们热热闹闹
      {"\xE9\xB0\xB0 ", "  # "},  // 镑 stays; the lone lead after it is art alone
      {"\xC7\xEB\xB3\x1b", "  # "},
  };
  for (const auto& [text, expected] : cases) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Cp437Art art = FindCp437Art(bytes, true);
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) shown += art.bytes[i] ? '#' : ' ';
    EXPECT_EQ(shown, expected) << text;
    EXPECT_EQ(art.undecided, text.size());
  }
  // 45 x 汉, all in one run.
  std::string han;
  for (int i = 0; i < 45; ++i) han += "\xBA\xBA";
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(han.data()), han.size());
  Cp437Art art = FindCp437Art(bytes, true);
  EXPECT_EQ(std::count(art.bytes.begin(), art.bytes.end(), true), 0);
}

// A last lead may still get its trail: what it and the box bytes before it are is not
// decided yet.
TEST(CharsetTest, ALastLeadLeavesItsStretchUndecided) {
  const std::pair<std::string_view, size_t> cases[] = {
      {"\xCD\xCD\xCD", 0},
      {"\xC7\xEB\xCD\xCD\xCD", 2},
      {"\xC7\xEB\xE9", 2},
      {"\xC7\xEB", 2},
  };
  for (const auto& [text, undecided] : cases) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(FindCp437Art(bytes, false).undecided, undecided) << text;
  }
}

}  // namespace
}  // namespace host
