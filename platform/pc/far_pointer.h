// A real-mode address: a segment and an offset into it.
#pragma once

#include <cstdint>

namespace pc {

struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

// Moves a far pointer on by `count` bytes.
inline FarPointer Advance(FarPointer at, uint16_t count) {
  return FarPointer{at.segment, static_cast<uint16_t>(at.offset + count)};
}

}  // namespace pc
