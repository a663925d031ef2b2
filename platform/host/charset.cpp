#include "platform/host/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <memory>

#include "charset/gbk.h"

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

constexpr uint8_t kFirstLead = 0x81;
constexpr size_t kLeads = 0xFE - kFirstLead + 1;
constexpr size_t kTrails = (0x7E - 0x40 + 1) + (0xFE - 0x80 + 1);

size_t TrailIndex(uint8_t trail) {
  return trail < 0x80 ? trail - 0x40 : trail - 0x80 + (0x7E - 0x40 + 1);
}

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

// GBK's characters by pair, from glibc's table (every character GBK has lies in the BMP,
// so UCS-2 holds it: a form built into the C library, where UTF-16 would load a module of
// its own); 0 where a pair is none. A lead's row is converted when a pair of it is first
// asked for: a screen uses a few rows, and converting all of them costs as much as a MiB
// of text.
class GbkCharacters {
 public:
  uint16_t Of(uint8_t lead, uint8_t trail) {
    size_t row = lead - kFirstLead;
    if (!filled_[row]) Fill(row);
    return characters_[row * kTrails + TrailIndex(trail)];
  }

 private:
  // The row's pairs in one input, converted in as few calls as there are pairs GBK leaves
  // empty: each call stops at one, which is stepped over. A pair in is a character out.
  void Fill(size_t row) {
    std::array<char, kTrails * 2> pairs;
    size_t count = 0;
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (!gbk::IsTrail(static_cast<uint8_t>(trail))) continue;
      pairs[count++] = static_cast<char>(kFirstLead + row);
      pairs[count++] = static_cast<char>(trail);
    }
    std::array<unsigned char, kTrails * 2> ucs2;
    uint16_t* characters = &characters_[row * kTrails];
    char* in = pairs.data();
    size_t inLeft = pairs.size();
    while (inLeft > 0) {
      size_t first = (pairs.size() - inLeft) / 2;  // the pair the call begins with
      char* out = reinterpret_cast<char*>(ucs2.data());
      size_t outLeft = ucs2.size();
      bool whole = fromGbk_.Convert(in, inLeft, out, outLeft);
      size_t converted = (ucs2.size() - outLeft) / 2;
      for (size_t i = 0; i < converted; ++i)
        characters[first + i] = static_cast<uint16_t>(ucs2[2 * i] << 8 | ucs2[2 * i + 1]);
      if (whole || inLeft < 2) break;
      in += 2;  // a pair GBK leaves empty
      inLeft -= 2;
    }
    filled_[row] = true;
  }

  Converter fromGbk_{"UCS-2BE", "GBK"};
  std::array<uint16_t, kLeads * kTrails> characters_{};
  std::array<bool, kLeads> filled_{};
};

GbkCharacters& Gbk() {
  static const std::unique_ptr<GbkCharacters> characters = std::make_unique<GbkCharacters>();
  return *characters;
}

// The other way, made only where text is typed: the view alone never needs it.
using GbkPairs = std::array<uint16_t, 0x10000>;

std::unique_ptr<GbkPairs> BuildGbkPairs() {
  auto pairs = std::make_unique<GbkPairs>();
  for (unsigned lead = kFirstLead; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (!gbk::IsTrail(static_cast<uint8_t>(trail))) continue;
      uint16_t character = Gbk().Of(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
      uint16_t& pair = (*pairs)[character];
      if (character != 0 && pair == 0) pair = static_cast<uint16_t>(lead << 8 | trail);
    }
  }
  return pairs;
}

bool IsBoxByte(uint8_t byte) {
  return byte >= 0xB0 && byte <= 0xDF;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  // 7Fh lies in neither table, and the ASCII test below would pass it on as a control character.
  if (byte == 0x7F) return U'⌂';
  if (byte < 0x80) return byte;
  return kHighGlyphs[byte - 0x80];
}

std::optional<char32_t> GbkPairToUnicode(uint8_t lead, uint8_t trail) {
  if (!gbk::IsLead(lead) || !gbk::IsTrail(trail)) return std::nullopt;
  uint16_t character = Gbk().Of(lead, trail);
  if (character == 0) return std::nullopt;
  return character;
}

uint16_t GbkPairOf(char32_t character) {
  static const std::unique_ptr<GbkPairs> pairs = BuildGbkPairs();
  return character < pairs->size() ? (*pairs)[character] : 0;
}

std::string Utf8ToGbk(std::string_view utf8, int* replaced) {
  static Converter toUtf32("UTF-32BE", "UTF-8");
  std::string input(utf8);  // iconv wants a writable pointer
  char* in = input.data();
  size_t inLeft = input.size();
  std::string result;
  while (inLeft > 0) {
    unsigned char utf32[4];
    char* out = reinterpret_cast<char*>(utf32);
    size_t outLeft = sizeof utf32;
    bool whole = toUtf32.Convert(in, inLeft, out, outLeft);
    int error = errno;
    if (outLeft == 0) {
      char32_t character = char32_t{utf32[0]} << 24 | char32_t{utf32[1]} << 16 |
                           char32_t{utf32[2]} << 8 | char32_t{utf32[3]};
      uint16_t pair = character < 0x80 ? 0 : GbkPairOf(character);
      if (character < 0x80) {
        result += static_cast<char>(character);
      } else if (pair != 0) {
        result += static_cast<char>(pair >> 8);
        result += static_cast<char>(pair & 0xFF);
      } else {
        result += kNoSuchCharacter;
        if (replaced != nullptr) ++*replaced;
      }
    }
    if (whole || error == E2BIG) continue;
    result += kNoSuchCharacter;  // a broken sequence goes, with its continuation bytes
    if (replaced != nullptr) ++*replaced;
    do {
      ++in;
      --inLeft;
    } while (inLeft > 0 && (static_cast<uint8_t>(*in) & 0xC0) == 0x80);
  }
  return result;
}

bool IsUtf8BeyondAscii(std::string_view text) {
  bool beyond = false;
  for (size_t at = 0; at < text.size();) {
    auto byte = static_cast<uint8_t>(text[at]);
    int continuations = byte < 0x80                    ? 0
                        : byte >= 0xC2 && byte <= 0xDF ? 1
                        : byte >= 0xE0 && byte <= 0xEF ? 2
                        : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                       : -1;
    if (continuations < 0 || at + continuations >= text.size()) return false;
    // The second byte's range shuts out overlong forms, surrogates and past U+10FFFF.
    uint8_t lowest = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
    uint8_t highest = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
    for (int i = 1; i <= continuations; ++i) {
      auto next = static_cast<uint8_t>(text[at + i]);
      if (next < (i == 1 ? lowest : 0x80) || next > (i == 1 ? highest : 0xBF)) return false;
    }
    beyond = beyond || continuations > 0;
    at += continuations + 1;
  }
  return beyond;
}

std::string DropFileNameToGbk(std::string_view name, std::string_view charset, int& replaced) {
  if (charset == "utf8" || (charset == "auto" && IsUtf8BeyondAscii(name)))
    return Utf8ToGbk(name, &replaced);
  return std::string(name);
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

Cp437Art FindCp437Art(std::span<const uint8_t> run, bool ended) {
  Cp437Art art{std::vector<bool>(run.size(), false), run.size()};
  std::string_view bytes(reinterpret_cast<const char*>(run.data()), run.size());
  size_t stretch = 0;  // where the characters of box bytes before `at` begin
  for (size_t at = 0, size = 0; at < run.size(); at += size) {
    size = gbk::CharacterSizeAt(bytes, at);
    bool boxBytes = IsBoxByte(run[at]) && (size == 1 || IsBoxByte(run[at + 1]));
    bool loneLead = size == 1 && gbk::IsLead(run[at]);
    if (loneLead && at + 1 == run.size() && !ended) {
      art.undecided = boxBytes ? stretch : at;
      break;
    }
    if (loneLead && boxBytes)
      std::fill(art.bytes.begin() + stretch, art.bytes.begin() + at + 1, true);
    if (!boxBytes || loneLead) stretch = at + size;
  }
  return art;
}

std::string SysopLocaleCodeset() {
  locale_t sysops = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (sysops == nullptr) return "";
  std::string codeset = nl_langinfo_l(CODESET, sysops);
  freelocale(sysops);
  return codeset;
}

bool IsGbCodeset(std::string_view codeset) {
  return codeset == "GB2312" || codeset == "GBK" || codeset == "GB18030";
}

std::string PcTextToUtf8(std::string_view text) {
  std::string utf8;
  for (size_t at = 0, size = 0; at < text.size(); at += size) {
    size = gbk::CharacterSizeAt(text, at);
    auto byte = static_cast<uint8_t>(text[at]);
    std::optional<char32_t> character;
    if (size == 2) character = GbkPairToUnicode(byte, static_cast<uint8_t>(text[at + 1]));
    if (character) {
      utf8 += EncodeUtf8(*character);
      continue;
    }
    size = 1;  // a pair GBK does not assign is two bytes of their own
    if (byte >= 0x20 && byte != 0x7F)
      utf8 +=
          byte < 0x80 ? std::string(1, static_cast<char>(byte)) : EncodeUtf8(Cp437ToUnicode(byte));
  }
  return utf8;
}

}  // namespace host
