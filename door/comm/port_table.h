// The serial port table: where COM1-COM4 are and which interrupt line each uses.
#pragma once

#include <array>
#include <cstdint>

namespace door {

struct PortTable {
  std::array<uint16_t, 4> base{0x3F8, 0x2F8, 0x3E8, 0x2E8};
  std::array<uint8_t, 4> irq{4, 3, 4, 3};
};

}  // namespace door
