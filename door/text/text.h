// The name and text helpers the door layer and the wall share. Texts are bytes: only
// the ASCII letters change case, every other byte stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace door {

// a-z raised to A-Z; every other byte unchanged.
constexpr char UpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr unsigned char UpperCase(unsigned char c) {
  return static_cast<unsigned char>(UpperCase(static_cast<char>(c)));
}
std::string UpperCaseText(std::string_view text);
// The first byte and every byte after a blank stay; every other A-Z is lowered.
std::string NameCase(std::string_view text);

std::string_view TrimTrailingBlanks(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

}  // namespace door
