// Each port back-end's own record, side by side: only the back-end in use changes its own.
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
