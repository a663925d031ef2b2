/*
 * Checks the look-alikes that stand for PC characters on a terminal limited to ASCII: Cp437ToAscii
 * for a single byte and Gb2312ToAscii for a character two columns wide. Both give glyphs made of a
 * character and a flag; with the flag set the character is a VT100 line drawing letter, so 'q' is
 * then a horizontal line and otherwise the letter q.
 */
#include "platform/host/ascii_glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace host {
namespace {

TEST(AsciiGlyphsTest, EveryByteIsPrintableAsciiOrAVt100LineDrawingLetter) {
  constexpr std::string_view kVt100LineDrawing = "`afgjklmnqtuvwxyz{|}~0";
  for (int byte = 0; byte < 256; ++byte) {
    AsciiGlyph glyph = Cp437ToAscii(static_cast<uint8_t>(byte));
    // 0x7F is DEL, a control, so the upper bound leaves it out.
    EXPECT_TRUE(glyph.character >= 0x20 && glyph.character < 0x7F) << "byte " << byte;
    if (glyph.lineDrawing) {
      // A flagged letter missing from this list would have no picture in the line drawing set.
      EXPECT_NE(kVt100LineDrawing.find(glyph.character), std::string_view::npos) << "byte " << byte;
    }
  }
}

TEST(AsciiGlyphsTest, GlyphsLookLikeThePcs) {
  struct GlyphCase {
    uint8_t byte;
    char character;
    bool lineDrawing;
  };
  const GlyphCase cases[] = {
      {'A', 'A', false},  {' ', ' ', false},  {0x00, ' ', false}, {0x01, 'o', false},  // ☺
      {0x1A, '>', false}, {0x82, 'e', false}, {0x9A, 'U', false}, {0xE1, 'B', false},  // → é Ü ß
      {0xC4, 'q', true},  {0xCD, 'q', true},  {0xB3, 'x', true},  {0xBA, 'x', true},  // ─ ═ │ ║
      {0xDA, 'l', true},  {0xBF, 'k', true},  {0xC0, 'm', true},  {0xD9, 'j', true},  // ┌ ┐ └ ┘
      {0xC3, 't', true},  {0xB4, 'u', true},  {0xC1, 'v', true},  {0xC2, 'w', true},  // ├ ┤ ┴ ┬
      {0xC5, 'n', true},  {0xCE, 'n', true},  {0xB0, 'a', true},  {0xDB, '0', true},  // ┼ ╬ ░ █
      {0x9C, '}', true},  {0xF1, 'g', true},  {0xF8, 'f', true},  {0xFF, ' ', false},  // £ ± °
  };
  for (const GlyphCase& c : cases) {
    AsciiGlyph glyph = Cp437ToAscii(c.byte);
    EXPECT_EQ(glyph.character, c.character) << "byte " << int{c.byte};
    EXPECT_EQ(glyph.lineDrawing, c.lineDrawing) << "byte " << int{c.byte};
  }
}

// Frames join: a box character's rightward line carries on through its second column.
TEST(AsciiGlyphsTest, Gb2312BoxLinesAndSymbolsAreDrawnOverBothColumns) {
  struct PairCase {
    char32_t character;
    std::string_view columns;  // two characters, each with '+' when it is line drawing
  };
  const PairCase cases[] = {
      {U'━', "q+q+"},      {U'─', "q+q+"}, {U'┏', "l+q+"}, {U'┌', "l+q+"}, {U'┓', "k+  "},
      {U'┐', "k+  "},      {U'┗', "m+q+"}, {U'┛', "j+  "}, {U'┃', "x+  "}, {U'│', "x+  "},
      {U'┣', "t+q+"},      {U'┫', "u+  "}, {U'┳', "w+q+"}, {U'┻', "v+q+"}, {U'╋', "n+q+"},
      {U'┄', "q+q+"},      {U'┭', "w+q+"}, {U'■', "0+0+"}, {U'◆', "`+  "}, {U'￣', "o+o+"},
      {U'\u3000', "    "},
  };
  for (const PairCase& c : cases) {
    std::optional<std::array<AsciiGlyph, 2>> glyphs = Gb2312ToAscii(c.character);
    // Ends the test here, since the loop below reads through the optional.
    ASSERT_TRUE(glyphs.has_value()) << uint32_t{c.character};
    std::string columns;
    // Two marks for each column: ┏ gives 'l' and 'q', both line drawing, hence "l+q+". ┓ has no
    // line to its right, so its second column is a plain blank and the text is "k+  ".
    for (AsciiGlyph glyph : *glyphs) {
      columns += glyph.character;
      columns += glyph.lineDrawing ? '+' : ' ';
    }
    EXPECT_EQ(columns, c.columns) << uint32_t{c.character};
  }
  // Chinese characters and symbols without a look-alike get the view's stand-in.
  for (char32_t other : {U'中', U'◇', U'★', U'【', U'Ａ', U'α'})
    EXPECT_FALSE(Gb2312ToAscii(other).has_value()) << uint32_t{other};
}

}  // namespace
}  // namespace host
