#include "tools/pinwall/wall_text.h"

#include <cstdint>

#include "charset/gbk.h"
#include "platform/host/charset.h"

namespace pinwall {

namespace {

// Splits `bytes` into characters (ASCII bytes and GBK pairs, with their bytes) and stray
// bytes.
template <typename OnCharacter, typename OnStray>
void Decode(std::string_view bytes, OnCharacter character, OnStray stray) {
  for (size_t at = 0, size = 0; at < bytes.size(); at += size) {
    size = gbk::CharacterSizeAt(bytes, at);
    auto byte = static_cast<uint8_t>(bytes[at]);
    std::optional<char32_t> pair;
    if (size == 2) pair = host::GbkPairToUnicode(byte, static_cast<uint8_t>(bytes[at + 1]));
    if (pair) {
      character(*pair, bytes.substr(at, 2));
      continue;
    }
    size = 1;
    if (byte < 0x80)
      character(char32_t{byte}, bytes.substr(at, 1));
    else
      stray(byte);
  }
}

// GB2312's pairs are GBK's pairs within A1h-F7h and A1h-FEh, the same characters.
bool IsGb2312Pair(std::string_view pair) {
  auto lead = static_cast<uint8_t>(pair[0]);
  auto trail = static_cast<uint8_t>(pair[1]);
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

std::string HexEscape(char32_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The two halves of the byte become digits: 0x1B gives \x1b.
  return {'\\', 'x', kHex[byte >> 4 & 0xF], kHex[byte & 0xF]};
}

}  // namespace

std::optional<std::string> ExactUtf8(std::string_view bytes) {
  bool exact = true;
  std::string utf8;
  Decode(
      bytes, [&](char32_t character, std::string_view) { utf8 += host::EncodeUtf8(character); },
      [&](uint8_t) { exact = false; });
  if (!exact || host::Utf8ToGbk(utf8) != bytes) return std::nullopt;
  return utf8;
}

std::optional<std::string> ExactGb2312(std::string_view utf8) {
  std::string bytes = host::Utf8ToGbk(utf8);
  std::optional<std::string> back = ExactUtf8(bytes);
  if (!back || *back != utf8) return std::nullopt;
  return bytes;
}

TerminalCharset SysopTerminalCharset() {
  std::string codeset = host::SysopLocaleCodeset();
  if (codeset == "GB2312") return TerminalCharset::Gb2312;
  return host::IsGbCodeset(codeset) ? TerminalCharset::Gbk : TerminalCharset::Utf8;
}

std::string DisplayText(std::string_view bytes, TerminalCharset charset) {
  std::string text;
  Decode(
      bytes,
      [&](char32_t character, std::string_view gbk) {
        if (character < 0x20 || character == 0x7F)
          text += HexEscape(character);
        else if (character == '\\')
          text += "\\\\";
        else if (charset == TerminalCharset::Utf8)
          text += host::EncodeUtf8(character);
        else if (charset == TerminalCharset::Gbk || gbk.size() == 1 || IsGb2312Pair(gbk))
          text += gbk;
        else
          text += host::kNoSuchCharacter;
      },
      [&](uint8_t byte) { text += HexEscape(byte); });
  return text;
}

}  // namespace pinwall
