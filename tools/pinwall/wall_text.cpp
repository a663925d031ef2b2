#include "tools/pinwall/wall_text.h"

#include <cstdint>

#include "door/text/gb2312.h"
#include "platform/host/charset.h"

namespace pinwall {

namespace {

// Splits `bytes` into characters (ASCII bytes and GBK pairs) and stray bytes.
template <typename OnCharacter, typename OnStray>
void Decode(std::string_view bytes, OnCharacter character, OnStray stray) {
  for (size_t at = 0, size = 0; at < bytes.size(); at += size) {
    size = door::CharacterSizeAt(bytes, at);
    auto byte = static_cast<uint8_t>(bytes[at]);
    std::optional<char32_t> pair;
    if (size == 2) pair = host::GbkPairToUnicode(byte, static_cast<uint8_t>(bytes[at + 1]));
    if (pair) {
      character(*pair);
      continue;
    }
    size = 1;
    if (byte < 0x80)
      character(char32_t{byte});
    else
      stray(byte);
  }
}

std::string HexEscape(char32_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  return {'\\', 'x', kHex[byte >> 4 & 0xF], kHex[byte & 0xF]};
}

}  // namespace

std::optional<std::string> ExactUtf8(std::string_view bytes) {
  bool exact = true;
  std::string utf8;
  Decode(
      bytes, [&](char32_t character) { utf8 += host::EncodeUtf8(character); },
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

std::string DisplayText(std::string_view bytes) {
  std::string text;
  Decode(
      bytes,
      [&](char32_t character) {
        if (character < 0x20 || character == 0x7F)
          text += HexEscape(character);
        else if (character == '\\')
          text += "\\\\";
        else
          text += host::EncodeUtf8(character);
      },
      [&](uint8_t byte) { text += HexEscape(byte); });
  return text;
}

}  // namespace pinwall
