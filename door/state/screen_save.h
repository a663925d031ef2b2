// The local screen as saved to be put back later.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/record_types.h"

namespace door {

// The saved local screen (F4's help window puts it back).
struct ScreenSave {
  std::array<uint8_t, pc::kTextScreenBytes> cells{};
  int cursorColumn = 1;
  int cursorRow = 1;
};

}  // namespace door
