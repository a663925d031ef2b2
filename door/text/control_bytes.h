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

}  // namespace door
