// What the DigiBoard back-end keeps while the port is in use.
#pragma once

#include <cstdint>

namespace door {

struct DigiPortState {
  uint16_t port = 0;           // the driver's port number: the COM port less one
  bool transmitReady = false;  // the driver last reported room for a byte
};

}  // namespace door
