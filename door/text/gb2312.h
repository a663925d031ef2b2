// GB2312 characters inside the door's byte texts: a lead byte A1h-F7h followed by a
// trail byte A1h-FEh is one character, two bytes and two columns wide; every other byte
// stands alone. A text is read into characters from its start, as a screen shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace door {

constexpr bool IsGb2312Lead(uint8_t byte) {
  return byte >= 0xA1 && byte <= 0xF7;
}
constexpr bool IsGb2312Trail(uint8_t byte) {
  return byte >= 0xA1 && byte <= 0xFE;
}

// The bytes of the character at `at` in `text`: 2 for a GB2312 pair, else 1.
constexpr size_t CharacterSizeAt(std::string_view text, size_t at) {
  bool pair = at + 1 < text.size() && IsGb2312Lead(static_cast<uint8_t>(text[at])) &&
              IsGb2312Trail(static_cast<uint8_t>(text[at + 1]));
  return pair ? 2 : 1;
}

// The bytes of the last character of `text`; 0 when it is empty.
constexpr size_t LastCharacterSize(std::string_view text) {
  size_t size = 0;
  for (size_t at = 0; at < text.size(); at += size) size = CharacterSizeAt(text, at);
  return size;
}

// The length of the longest start of `text` that holds at most `most` bytes and cuts no
// GB2312 pair.
constexpr size_t WholeCharactersWithin(std::string_view text, size_t most) {
  size_t length = 0;
  while (length < text.size() && length + CharacterSizeAt(text, length) <= most)
    length += CharacterSizeAt(text, length);
  return length;
}

}  // namespace door
