// Each port back-end's own record, side by side. Door holds them behind one pointer, so
// only the code that drives a port includes them.
#pragma once

#include "door/state/digi_port_state.h"
#include "door/state/fossil_port_state.h"
#include "door/state/uart_port_state.h"

namespace door {

struct PortBackEndStates {
  FossilPortState fossil;
  DigiPortState digi;
  UartPortState uart;
};

}  // namespace door
