// The name and text helpers the door layer and the wall share. Texts are bytes: only
// the ASCII letters change case, every other byte stays as it is, and so does a trail
// byte of a Chinese character that looks like a letter.
#pragma once

#include <string>
#include <string_view>

namespace door {

// a-z raised to A-Z; every other byte unchanged (a key, a keyword).
constexpr char UpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr unsigned char UpperCase(unsigned char c) {
  return static_cast<unsigned char>(UpperCase(static_cast<char>(c)));
}
// Every a-z that is a character of its own raised to A-Z.
std::string UpperCaseText(std::string_view text);
// The first character and every character after a blank stay; every other A-Z that is
// a character of its own is lowered.
std::string NameCase(std::string_view text);

std::string_view TrimTrailingBlanks(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

}  // namespace door
