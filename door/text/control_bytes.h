// The control bytes the door acts on, by name.
#pragma once

#include <cstdint>

namespace door {

constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCtrlK = 11;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kShiftOut = 14;
constexpr uint8_t kCtrlS = 19;
constexpr uint8_t kEndOfText = 26;  // SUB (Ctrl-Z): a DOS text file ends there
constexpr uint8_t kEscape = 27;
constexpr uint8_t kDelete = 0x7F;  // the Backspace key of today's terminals

// C0, DEL and C1: bytes a terminal may act on instead of showing. Of C1 only those that
// stand alone are controls; a byte of that range inside a two-byte character is text.
constexpr bool IsControlByte(uint8_t byte) {
  return byte < 0x20 || (byte >= kDelete && byte <= 0x9F);
}

}  // namespace door
