#include "platform/host/ascii_glyphs.h"

#include <string_view>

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

// The box lines GB2312 has (U+2500-U+254B, light, heavy and dashed alike), by shape.
struct BoxShape {
  char32_t first, last;
  char letter;
  bool goesRight;
};
constexpr BoxShape kBoxShapes[] = {
    {0x2500, 0x2501, 'q', true},  {0x2502, 0x2503, 'x', false}, {0x2504, 0x2505, 'q', true},
    {0x2506, 0x2507, 'x', false}, {0x2508, 0x2509, 'q', true},  {0x250A, 0x250B, 'x', false},
    {0x250C, 0x250F, 'l', true},  {0x2510, 0x2513, 'k', false}, {0x2514, 0x2517, 'm', true},
    {0x2518, 0x251B, 'j', false}, {0x251C, 0x2523, 't', true},  {0x2524, 0x252B, 'u', false},
    {0x252C, 0x2533, 'w', true},  {0x2534, 0x253B, 'v', true},  {0x253C, 0x254B, 'n', true},
};

}  // namespace

AsciiGlyph Cp437ToAscii(uint8_t byte) {
  if (byte < 0x20) return {kControlGlyphs[byte], false};
  if (byte < 0x7F) return {static_cast<char>(byte), false};
  bool lineDrawing = (byte >= 0xB0 && byte <= 0xDF) ||
                     kOtherLineDrawing.find(static_cast<char>(byte)) != std::string_view::npos;
  return {kHighGlyphs[byte - 0x7F], lineDrawing};
}

std::optional<AsciiPair> BoxLineToAscii(char32_t character) {
  for (const BoxShape& shape : kBoxShapes)
    if (character >= shape.first && character <= shape.last)
      return AsciiPair{{shape.letter, true},
                       shape.goesRight ? AsciiGlyph{'q', true} : AsciiGlyph{' ', false}};
  return std::nullopt;
}

}  // namespace host
