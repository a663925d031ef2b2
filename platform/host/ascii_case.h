// Setting words matched without regard to case, as the C locale folds ASCII, without the
// C library's case tables: the settings are read before any locale is set, and reading
// those tables would page them in for nothing else a session does.
#pragma once

#include <algorithm>
#include <string_view>

namespace host {

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace host
