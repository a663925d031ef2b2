// The serial port table: where COM1-COM4 are and which interrupt line each uses.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/record_types.h"

namespace door {

struct PortTable {
  std::array<uint16_t, 4> base = pc::kComBase;
  std::array<uint8_t, 4> irq = pc::kComIrq;
};

}  // namespace door
