// Terminals end a line with CR, CR LF or a lone LF (a Unix paste, a raw line): each is
// one Enter, which the door takes as CR.
#pragma once

#include <cstdint>

#include "door/text/control_bytes.h"

namespace door {

class LineEnds {
 public:
  // The key as the door takes it: CR for a lone LF, 0 (no key) for the LF of a CR LF.
  constexpr uint8_t Take(uint8_t key) {
    bool afterCarriageReturn = afterCarriageReturn_;
    afterCarriageReturn_ = key == kCarriageReturn;
    if (key != kLineFeed) return key;
    return afterCarriageReturn ? 0 : kCarriageReturn;
  }

 private:
  bool afterCarriageReturn_ = false;
};

}  // namespace door
