// The local ANSI interpreter: draws the caller's byte stream on the local console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace door {

struct Door;

struct AnsiEmulator {
  bool inSequence = false;
  bool escapeJustSeen = false;
  std::string sequence;  // the characters after ESC, from '['; at most 255
  bool bold = false;
  bool blink = false;
  uint16_t currentForeground = 0;  // ANSI colour index 0-7
  uint16_t savedColumn = 0, savedRow = 0;
  bool attributeTouched = false, foregroundSet = false, backgroundSet = false, resetSeen = false;
};

void ResetAnsiEmulation(Door& door);
void EmulateAnsiChar(Door& door, uint8_t c);
void EmulateAnsiText(Door& door, std::string_view text);

}  // namespace door
