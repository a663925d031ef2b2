// How the PC's bytes look on a Unicode terminal, and how a UTF-8 terminal's text
// becomes the PC's GB2312 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// The glyph the PC shows for a byte in code page 437; control bytes have glyphs too.
char32_t Cp437ToUnicode(uint8_t byte);

// True for a byte that can be either half of a GB2312 pair (0xA1-0xFE).
inline bool IsGb2312Byte(uint8_t byte) {
  return byte >= 0xA1 && byte <= 0xFE;
}

// Box lines and blocks of code page 437 (B0h-DFh) share their bytes with GB2312. A run
// of such bytes is taken for line drawing when it cannot be Chinese text (odd length) or
// holds a line (three equal bytes in a row); anything else pairs up as Chinese.
bool IsLineDrawingRun(std::span<const uint8_t> run);

// The character a GB2312 pair stands for; nothing when the pair is not an assigned one.
std::optional<char32_t> Gb2312PairToUnicode(uint8_t lead, uint8_t trail);

// UTF-8 text as GB2312 bytes: ASCII passes, characters GB2312 lacks and broken UTF-8
// are dropped.
std::string Utf8ToGb2312(std::string_view utf8);

// One character as UTF-8.
std::string EncodeUtf8(char32_t character);

// A line of the PC's text as UTF-8, for a terminal or a log: GB2312 pairs as their
// characters, other bytes as their code page 437 glyphs; control bytes are dropped.
std::string PcTextToUtf8(std::string_view text);

}  // namespace host
