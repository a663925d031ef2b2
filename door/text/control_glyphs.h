// Control bytes in stored texts (the wall's), which would act on a reader's terminal
// instead of standing in the text: C0 (00h-1Fh), DEL, and C1 (80h-9Fh, which 8-bit
// terminals take as CSI, OSC and the like) wherever such a byte stands alone, not inside
// a GB character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/text/control_bytes.h"

namespace door {

// What a control byte is shown as: the '.' line input stores for a control key, so an
// old wall reads as if typed today, and one column of ASCII on every caller's terminal,
// in every caller charset, and on the sysop's view alike.
constexpr char kControlGlyph = '.';

// The offset of the first control byte of `text` at or after `from` (where a character
// begins); npos when there is none.
size_t FindControlByte(std::string_view text, size_t from = 0);

// `text` with every control byte shown as kControlGlyph; GB characters stay whole.
std::string ControlsAsGlyphs(std::string_view text);

}  // namespace door
