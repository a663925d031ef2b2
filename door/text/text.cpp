#include "door/text/text.h"

#include <algorithm>

#include "charset/gbk.h"

namespace door {

// A Chinese character's trail byte may lie among the ASCII letters (王玥 is CDF5 AB68):
// only a letter that stands alone is one.
std::string UpperCaseText(std::string_view text) {
  std::string upper(text);
  for (size_t at = 0, size = 0; at < upper.size(); at += size) {
    size = gbk::CharacterSizeAt(text, at);
    if (size == 1) upper[at] = UpperCase(upper[at]);
  }
  return upper;
}

std::string NameCase(std::string_view text) {
  std::string named(text);
  bool afterBlank = true;  // the first character stays too
  for (size_t at = 0, size = 0; at < named.size(); at += size) {
    size = gbk::CharacterSizeAt(text, at);
    char c = named[at];
    if (size == 1 && !afterBlank && c >= 'A' && c <= 'Z')
      named[at] = static_cast<char>(c - 'A' + 'a');
    afterBlank = size == 1 && c == ' ';
  }
  return named;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TrimBlanks(std::string_view text) {
  text = TrimTrailingBlanks(text);
  // For an empty text the search gives npos, which substr would reject by throwing; min turns it
  // into 0.
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

}  // namespace door
