// ParseNumber on arbitrary text, checked against what its rule implies: blanks before
// the text change nothing, anything after the digits gives 0, and a value it returns
// reads back the same in decimal and in "$" hexadecimal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/text/parse_number.h"

namespace {

void Expect(bool holds) {
  if (!holds) std::abort();
}

std::string Hexadecimal(int32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[magnitude % 16]);
    magnitude /= 16;
  } while (magnitude != 0);
  return (value < 0 ? "-$" : "$") + digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  int32_t value = door::ParseNumber(text);
  Expect(door::ParseNumber("  " + text) == value);
  Expect(door::ParseNumber(text + "G") == 0);
  if (value != 0) {
    Expect(door::ParseNumber(std::to_string(value)) == value);
    Expect(door::ParseNumber(Hexadecimal(value)) == value);
  }
  return 0;
}
