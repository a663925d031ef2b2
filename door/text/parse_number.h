// The one rule by which the door turns text into a number: control file, command line,
// drop files and the local log-on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace door {

// Leading blanks, an optional sign, then decimal digits or "$" and hexadecimal digits,
// and nothing after them. Anything else, or a value outside 32 bits, gives 0.
int32_t ParseNumber(std::string_view text);
// The same rule, telling a text that is no number from one that reads 0.
std::optional<int32_t> ReadNumber(std::string_view text);

}  // namespace door
