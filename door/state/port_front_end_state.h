// The state of the port front end: the back-end in use, the port it opened, and the
// buffer the resident drivers' back-ends hand blocks over in.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/record_types.h"

namespace door {

struct PortBackEnd;
extern const PortBackEnd kUartPort;

struct PortFrontEnd {
  const PortBackEnd* backEnd = &kUartPort;  // the back-end in use
  uint8_t portNumber = 1;                   // named by the last OpenPort, 1-based
  bool openSucceeded = false;
  // Where the FOSSIL and Digi back-ends put a block for their driver, once one was sent.
  std::optional<pc::FarPointer> transferBuffer;
};

}  // namespace door
