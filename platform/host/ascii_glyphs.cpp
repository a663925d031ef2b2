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

}  // namespace

AsciiGlyph Cp437ToAscii(uint8_t byte) {
  if (byte < 0x20) return {kControlGlyphs[byte], false};
  if (byte < 0x7F) return {static_cast<char>(byte), false};
  bool lineDrawing = (byte >= 0xB0 && byte <= 0xDF) ||
                     kOtherLineDrawing.find(static_cast<char>(byte)) != std::string_view::npos;
  return {kHighGlyphs[byte - 0x7F], lineDrawing};
}

}  // namespace host
