/*
 * Changes letter case and trims blanks byte by byte; the trimming functions return views into the
 * caller's text, which must outlive them.
 */
#include "door/text/text.h"

#include <algorithm>

namespace door {

std::string UpperCaseText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCase(c);
  return upper;
}

std::string NameCase(std::string_view text) {
  std::string named(text);
  // "JOHN SMITH" becomes "John Smith".
  for (size_t i = 1; i < named.size(); ++i)
    if (text[i - 1] != ' ' && named[i] >= 'A' && named[i] <= 'Z')
      named[i] = static_cast<char>(named[i] - 'A' + 'a');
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
