// The local ANSI interpreter: draws the caller's byte stream on the local console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
class Console;
}

namespace door {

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

// Back to plain text: no sequence open, no bold or blink.
void ResetAnsiEmulation(AnsiEmulator& a);
void EmulateAnsiChar(AnsiEmulator& a, pc::Console& screen, uint8_t c);
void EmulateAnsiText(AnsiEmulator& a, pc::Console& screen, std::string_view text);

}  // namespace door
