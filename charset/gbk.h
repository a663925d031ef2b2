// Chinese characters inside byte texts, as GBK has them (GB2312's superset, which every
// terminal of the GB family speaks; GB2312 text reads the same): a lead byte 81h-FEh
// followed by a trail byte 40h-7Eh or 80h-FEh is one character, two bytes and two
// columns wide; every other byte stands alone. A text is read into characters from its
// start, as a screen shows it. The door, the host side and the wall tool all read text
// by this rule, so it sits below them all and includes nothing of theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gbk {

constexpr bool IsLead(uint8_t byte) {
  return byte >= 0x81 && byte <= 0xFE;
}
constexpr bool IsTrail(uint8_t byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// The bytes of the character at `at` in `text`: 2 for a lead and its trail, else 1.
constexpr size_t CharacterSizeAt(std::string_view text, size_t at) {
  bool pair = at + 1 < text.size() && IsLead(static_cast<uint8_t>(text[at])) &&
              IsTrail(static_cast<uint8_t>(text[at + 1]));
  return pair ? 2 : 1;
}

// The bytes of the last character of `text`; 0 when it is empty.
constexpr size_t LastCharacterSize(std::string_view text) {
  size_t size = 0;
  for (size_t at = 0; at < text.size(); at += size) size = CharacterSizeAt(text, at);
  return size;
}

// The length of the longest start of `text` that holds at most `most` bytes and cuts no
// character.
constexpr size_t WholeCharactersWithin(std::string_view text, size_t most) {
  size_t length = 0;
  while (length < text.size() && length + CharacterSizeAt(text, length) <= most)
    length += CharacterSizeAt(text, length);
  return length;
}

}  // namespace gbk
