// The state of the local ANSI interpreter between bytes.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace door
