// The state of the door's own UART driver: each port's rings and the vectors it hooked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc/record_types.h"

namespace door {

struct UartDriverPort {
  uint16_t base = 0;
  uint8_t irq = 0;
  bool open = false;
  std::vector<uint8_t> receiveRing, transmitRing;
  uint16_t receiveSize = 0, transmitSize = 0;
  uint16_t receiveHead = 0, receiveTail = 0;
  uint16_t transmitHead = 0, transmitTail = 0;
  // Bit 0 receive ring empty, 1 receive ring full, 2 transmit ring empty, 3 transmit ring
  // full, 4 a received byte was dropped.
  uint8_t status = 0x05;
  // The IER found at open, put back at close: kept per port, so closing one of two open
  // ports gives its UART its own value back.
  uint8_t savedIer = 0;
};

struct UartDriver;

// What the handler of a hooked IRQ works on: the vector holds it beside the code.
struct UartIrqHook {
  UartDriver* driver = nullptr;
  pc::Machine* machine = nullptr;
  int irq = 0;
};

struct UartDriver {
  std::array<UartDriverPort, 4> ports;
  std::array<UartIrqHook, 16> hooks;
  // Per IRQ, the vector found when the first open port on it hooked it; empty while the
  // IRQ is not hooked, so a second port on the same IRQ never saves the driver's own
  // handler.
  std::array<std::optional<pc::InterruptHandler>, 16> savedVector;
};

}  // namespace door
