#include "platform/host/ascii_glyphs.h"

#include <string_view>

#include "platform/host/box_drawing.h"

namespace host {

namespace {

// The glyphs of bytes 00h-1Fh: faces, suits, notes, arrows.
constexpr std::string_view kControlGlyphs =
    " oo****o#oo++dd*"
    "><|!PS_|^v><L-^v";

// The glyphs of bytes 7Fh-FFh, sixteen a row from 80h; the rows B0h-DFh and the bytes
// below are VT100 line-drawing letters (q a horizontal line, x a vertical one, l k m j
// the corners, t u v w the tees, n a cross, a a shade, 0 a block).
constexpr std::string_view kHighGlyphs =
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUc}YPf"
    "aiounNao?--%%!<>"
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl00000"
    "aBG{SsutFOOd8fen"
    "=gzy()/~f~.vn2# ";

// Outside B0h-DFh: pound, pi, plus-minus, greater and less or equal, degree, bullet.
constexpr std::string_view kOtherLineDrawing = "\x9C\xE3\xF1\xF2\xF3\xF8\xF9";

static_assert(kControlGlyphs.size() == 0x20 && kHighGlyphs.size() == 0x81);

// The VT100 line-drawing letter for a set of arms, indexed by up 1, right 2, down 4 and
// left 8.
constexpr std::string_view kLinesByArms = "   m xlt jqvkuwn";

constexpr AsciiGlyph kBlank{' ', false};
constexpr AsciiGlyph kHorizontalLine{'q', true};

struct SymbolLookAlike {
  char32_t character;
  std::array<AsciiGlyph, 2> columns;
};
constexpr SymbolLookAlike kSymbols[] = {
    {U'■', {{{'0', true}, {'0', true}}}},  // a solid block over both columns
    {U'◆', {{{'`', true}, kBlank}}},
    {U'￣', {{{'o', true}, {'o', true}}}},  // a line along the top of the cell
    {U'\u3000', {{kBlank, kBlank}}},        // the full-width space
};

}  // namespace

AsciiGlyph Cp437ToAscii(uint8_t byte) {
  if (byte < 0x20) return {kControlGlyphs[byte], false};
  if (byte < 0x7F) return {static_cast<char>(byte), false};
  bool lineDrawing = (byte >= 0xB0 && byte <= 0xDF) ||
                     kOtherLineDrawing.find(static_cast<char>(byte)) != std::string_view::npos;
  return {kHighGlyphs[byte - 0x7F], lineDrawing};
}

char Cp437ToPlainAscii(uint8_t byte) {
  AsciiGlyph glyph = Cp437ToAscii(byte);
  if (!glyph.lineDrawing) return glyph.character;
  // The VT100 letters used above, and what stands for each.
  constexpr std::string_view kLetters = "qxa0`o}{gzyf~";
  constexpr std::string_view kPlain = "-|##*-Ln+><o.";
  size_t at = kLetters.find(glyph.character);
  return at == std::string_view::npos ? '+' : kPlain[at];
}

std::optional<std::array<AsciiGlyph, 2>> Gb2312ToAscii(char32_t character) {
  if (std::optional<BoxArms> arms = BoxArmsOf(character)) {
    int index =
        (arms->up ? 1 : 0) | (arms->right ? 2 : 0) | (arms->down ? 4 : 0) | (arms->left ? 8 : 0);
    return std::array{AsciiGlyph{kLinesByArms[index], true},
                      arms->right ? kHorizontalLine : kBlank};
  }
  for (const SymbolLookAlike& symbol : kSymbols) {
    if (symbol.character == character) return symbol.columns;
  }
  return std::nullopt;
}

}  // namespace host
