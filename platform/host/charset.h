// How the PC's bytes look on a Unicode terminal, and how Unicode text becomes the PC's
// bytes. The PC's text is GBK (GB2312 text reads the same) in code page 437 screens;
// which bytes make a character is the one GBK rule (charset/gbk.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The glyph the PC shows for a byte in code page 437; control bytes have glyphs too.
char32_t Cp437ToUnicode(uint8_t byte);

// The character a GBK lead and trail stand for; nothing when they are not an assigned
// character. A1A4 is U+00B7 and A1AA U+2014, as every GB input method means them.
std::optional<char32_t> GbkPairToUnicode(uint8_t lead, uint8_t trail);

// A character's GBK pair as lead << 8 | trail; 0 when GBK lacks it.
uint16_t GbkPairOf(char32_t character);

// What stands in the PC's text for a character GBK lacks: the reader sees that it could
// not be kept, and the text keeps a mark where it stood.
constexpr char kNoSuchCharacter = '?';

// UTF-8 text as GBK bytes: ASCII passes; a character GBK lacks, and each broken UTF-8
// sequence, becomes kNoSuchCharacter, counted in `replaced` when given.
std::string Utf8ToGbk(std::string_view utf8, int* replaced = nullptr);

// True for well-formed UTF-8 that holds a character beyond ASCII: GBK text almost never
// is, so a name that is must be UTF-8.
bool IsUtf8BeyondAscii(std::string_view text);

// A caller's name from a BBS's drop file as GBK, by the drop-file charset setting:
// "utf8" converts, "gb2312" and "gbk" keep the bytes, "auto" converts what
// IsUtf8BeyondAscii takes for UTF-8. `replaced` counts the characters GBK lacks.
std::string DropFileNameToGbk(std::string_view name, std::string_view charset, int& replaced);

// One character as UTF-8.
std::string EncodeUtf8(char32_t character);

// Code page 437 art in screen files: its lines and blocks (B0h-DFh) are GBK lead bytes
// too, so art is seen only where the bytes cannot be GBK text. Read from its start into
// characters, a stretch of characters made of B0h-DFh bytes is art when it ends in a
// lead left without a trail (the byte after it is a blank, a line end, an escape): text
// a caller typed is whole characters and never art. The stretch is shown byte by byte as
// code page 437 glyphs, everything else as GBK.
struct Cp437Art {
  std::vector<bool> bytes;  // true for each byte to show as its code page 437 glyph
  // Where a last lone lead's stretch begins when more may follow (a trail, or the byte
  // that shows it alone): from there on nothing is decided yet. The run's size when
  // everything is.
  size_t undecided = 0;
};
// `run`: the bytes, with what stands between them on the screen (colour changes) taken
// out. `ended`: nothing follows that could be a trail.
Cp437Art FindCp437Art(std::span<const uint8_t> run, bool ended);

// The character set of the sysop's locale (the environment's LC_ALL, LC_CTYPE, LANG), as
// the C library names it: "UTF-8", "GBK", "ANSI_X3.4-1968"; empty for a locale that is
// not installed.
std::string SysopLocaleCodeset();

// True for the GB family's names: GB2312, GBK, GB18030.
bool IsGbCodeset(std::string_view codeset);

// A line of the PC's text as UTF-8, for a terminal or a log: GBK characters as
// themselves, other bytes as their code page 437 glyphs; control bytes are dropped. It is
// never taken for art.
std::string PcTextToUtf8(std::string_view text);

}  // namespace host
