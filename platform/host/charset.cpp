/*
 * Turns the PC's bytes into Unicode and UTF-8 into GB2312, using two glyph tables for code page
 * 437 and iconv for GB2312. PcTextToUtf8 joins the parts: it gathers a run of bytes in the GB2312
 * range, has IsLineDrawingRun judge it, then decodes pairs or single glyphs. Each iconv conversion
 * is opened at its first use and kept for later calls.
 */
#include "platform/host/charset.h"

#include <iconv.h>

#include <cerrno>
#include <iterator>
#include <vector>

namespace host {

namespace {

// 0x00-0x1F as the PC's character generator draws them (0x00 blank).
constexpr char32_t kLowGlyphs[] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
// The extra one is the literal's closing null. A glyph lost from the table stops the build instead
// of shifting those after it.
static_assert(std::size(kLowGlyphs) == 0x20 + 1);

// 0x80-0xFF, one row of sixteen per line; 0xFF is a no-break space.
constexpr char32_t kHighGlyphs[] =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(std::size(kHighGlyphs) == 0x80 + 1);

// One iconv conversion, opened once for the whole run.
class Converter {
 public:
  Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
  ~Converter() {
    if (descriptor_ != kNotOpen) iconv_close(descriptor_);
  }
  // A copy would close the same descriptor a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts from `in` until the input ends, the output is full or a character cannot be
  // converted; returns false in the last two cases (errno says which).
  bool Convert(char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
    return iconv(descriptor_, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
  }

 private:
  static inline const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);
  iconv_t descriptor_;
};

// Steps past one UTF-8 character: its first byte and any continuation bytes.
void SkipUtf8Character(char*& in, size_t& inLeft) {
  // The first byte is passed whatever it is, so even a stray continuation byte moves the caller's
  // loop on. At least one byte must be left.
  do {
    ++in;
    --inLeft;
  } while (inLeft > 0 && (static_cast<uint8_t>(*in) & 0xC0) == 0x80);
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  // 7Fh lies in neither table, and the ASCII test below would pass it on as a control character.
  if (byte == 0x7F) return U'⌂';
  if (byte < 0x80) return byte;
  return kHighGlyphs[byte - 0x80];
}

bool IsLineDrawingRun(std::span<const uint8_t> run) {
  bool line = run.size() % 2 == 1;
  for (size_t i = 0; i < run.size(); ++i) {
    // One byte outside B0h-DFh settles it, even in a run of odd length. C4h C4h C4h C4h is a line
    // by its three equal bytes; C9h CDh has neither sign and pairs up as Chinese.
    if (run[i] < 0xB0 || run[i] > 0xDF) return false;
    if (i >= 2 && run[i] == run[i - 1] && run[i] == run[i - 2]) line = true;
  }
  return line;
}

std::optional<char32_t> Gb2312PairToUnicode(uint8_t lead, uint8_t trail) {
  if (!IsGb2312Byte(lead) || !IsGb2312Byte(trail)) return std::nullopt;
  static Converter fromGb2312("UTF-32BE", "GB2312");
  char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char utf32[4];
  char* in = pair;
  size_t inLeft = sizeof pair;
  char* out = reinterpret_cast<char*>(utf32);
  size_t outLeft = sizeof utf32;
  // UTF-32BE output has no byte order mark, so one character fills the four bytes exactly; space
  // left over means none came out.
  if (!fromGb2312.Convert(in, inLeft, out, outLeft) || outLeft != 0) return std::nullopt;
  return char32_t{utf32[0]} << 24 | char32_t{utf32[1]} << 16 | char32_t{utf32[2]} << 8 |
         char32_t{utf32[3]};
}

std::string Utf8ToGb2312(std::string_view utf8) {
  static Converter toGb2312("GB2312", "UTF-8");
  std::string input(utf8);  // iconv wants a writable pointer
  char* in = input.data();
  size_t inLeft = input.size();
  std::string result;
  while (inLeft > 0) {
    char buffer[256];
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    bool done = toGb2312.Convert(in, inLeft, out, outLeft);
    result.append(buffer, out - buffer);
    if (done) break;
    // E2BIG only means the buffer is full: iconv has moved `in` past what it converted, and the
    // next round goes on from there. After other errors `in` still points at the offending
    // character, which must be skipped or the loop would never end.
    if (errno != E2BIG) SkipUtf8Character(in, inLeft);
  }
  return result;
}

// U+2500 takes the three-byte branch and gives E2h 94h 80h. A value of 110000h or more gives an
// empty string.
std::string EncodeUtf8(char32_t character) {
  std::string utf8;
  auto put = [&](uint32_t byte) { utf8 += static_cast<char>(byte); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | character >> 6);
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | character >> 12);
    put(0x80 | (character >> 6 & 0x3F));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x110000) {
    put(0xF0 | character >> 18);
    put(0x80 | (character >> 12 & 0x3F));
    put(0x80 | (character >> 6 & 0x3F));
    put(0x80 | (character & 0x3F));
  }
  return utf8;
}

std::string PcTextToUtf8(std::string_view text) {
  std::string utf8;
  auto glyph = [&utf8](uint8_t byte) {
    if (byte >= 0x20 && byte != 0x7F)
      utf8 +=
          byte < 0x80 ? std::string(1, static_cast<char>(byte)) : EncodeUtf8(Cp437ToUnicode(byte));
  };
  for (size_t start = 0; start < text.size();) {
    std::vector<uint8_t> run;
    // The run is collected whole before anything is written, because its length and repeated bytes
    // decide how each byte in it is read.
    while (start + run.size() < text.size() &&
           IsGb2312Byte(static_cast<uint8_t>(text[start + run.size()])))
      run.push_back(static_cast<uint8_t>(text[start + run.size()]));
    if (run.empty()) {
      glyph(static_cast<uint8_t>(text[start++]));
      continue;
    }
    bool chinese = !IsLineDrawingRun(run);
    for (size_t i = 0; i < run.size(); ++i) {
      std::optional<char32_t> character;
      // A last byte without a partner, or a pair that is not assigned, yields one glyph for its
      // first byte, and pairing resumes one byte further on.
      if (chinese && i + 1 < run.size()) character = Gb2312PairToUnicode(run[i], run[i + 1]);
      if (character) {
        utf8 += EncodeUtf8(*character);
        ++i;
      } else {
        glyph(run[i]);
      }
    }
    start += run.size();
  }
  return utf8;
}

}  // namespace host
