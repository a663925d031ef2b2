// The local ANSI interpreter: draws the caller's byte stream on the local console.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/state/ansi_emulator_state.h"

namespace pc {
class Console;
}

namespace door {

// Back to plain text: no sequence open, no bold or blink.
void ResetAnsiEmulation(AnsiEmulator& a);
void EmulateAnsiChar(AnsiEmulator& a, pc::Console& screen, uint8_t c);
void EmulateAnsiText(AnsiEmulator& a, pc::Console& screen, std::string_view text);

}  // namespace door
