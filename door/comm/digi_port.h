// The Digi back-end: the port through the resident driver of a DigiBoard intelligent
// serial board behind INT 14h. The board keeps the rate it was set up with.
#pragma once

#include "door/comm/port_back_end.h"

namespace door {

extern const PortBackEnd kDigiPort;

}  // namespace door
