// What the UART back-end keeps: the door's own driver and how it sends.
#pragma once

#include <cstdint>

#include "door/state/uart_driver_state.h"

namespace door {

struct UartPortState {
  UartDriver driver;
  uint16_t receiveBufferSize = 2048;  // the driver's rings
  uint16_t transmitBufferSize = 2048;
  // The port has modem lines: CTS is tested before each byte of a block.
  bool ctsEachByte = false;
};

}  // namespace door
