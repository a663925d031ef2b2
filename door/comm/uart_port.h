// The UART back-end: the port through the door's own interrupt-driven UART driver, with
// its own ring sizes.
#pragma once

#include "door/comm/port_back_end.h"

namespace door {

extern const PortBackEnd kUartPort;

}  // namespace door
