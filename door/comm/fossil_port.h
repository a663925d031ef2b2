// The FOSSIL back-end: the port through a resident FOSSIL driver behind INT 14h. With
// XFOSSIL the driver is used as the BBS left it: neither initialised nor deinitialised,
// its rate left alone, only its buffers purged at open.
#pragma once

#include "door/comm/port_back_end.h"

namespace door {

extern const PortBackEnd kFossilPort;

}  // namespace door
