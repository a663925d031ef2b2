// The box-drawing characters GB2312 shares with Unicode (U+2500-U+254B, its row A9h),
// which Unicode terminals draw one column wide although GB2312 gives each two: what
// keeps a frame joined over the second column.
#pragma once

#include <optional>

namespace host {

// The directions a box-drawing character has a line in.
struct BoxArms {
  bool up = false;
  bool right = false;
  bool down = false;
  bool left = false;
};

// Nothing for a character that is not one of GB2312's box-drawing characters.
std::optional<BoxArms> BoxArmsOf(char32_t character);

// What fills the second column of a character drawn one column wide: a box-drawing
// character's own horizontal line (heavy, light or dashed as its rightward arm is) where
// it has a rightward arm, so that lines run on; a blank for everything else.
char32_t SecondColumnOf(char32_t character);

}  // namespace host
