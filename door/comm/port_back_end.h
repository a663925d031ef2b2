// A port back-end: one way for the door to reach its serial port (a resident FOSSIL or
// DigiBoard driver behind INT 14h, or the door's own UART driver), as a table of its
// operations. The front end calls through the table of the back-end in use; a new
// back-end is one more file with a table of its own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/registers.h"

namespace door {

struct Door;

struct PortBackEnd {
  // The driver's identification for the sysop, asked when the back-end is chosen; empty
  // for the door's own UART driver.
  std::string (*identify)(Door&);
  bool (*open)(Door&, uint8_t port);
  void (*close)(Door&, uint8_t port);
  void (*setRate)(Door&, uint32_t rate);  // 8 data bits, no parity, 1 stop bit
  void (*send)(Door&, uint8_t c);         // may wait; gives up when the carrier goes
  bool (*byteWaiting)(Door&);
  uint8_t (*receive)(Door&);  // without waiting; 0 when nothing waits
  bool (*carrier)(Door&);
  void (*drain)(Door&);  // waits until the queued output has gone
  void (*purge)(Door&);  // throws away the output not yet sent
};

// An INT 14h request as the FOSSIL and Digi back-ends make it: the driver's port in DX,
// the function in AH, AL as given; the caller sets any other register a function takes.
inline pc::Registers SerialRequest(uint16_t port, uint8_t function, uint8_t al = 0) {
  pc::Registers r;
  r.dx = port;
  r.ax = static_cast<uint16_t>((function << 8) | al);
  return r;
}

}  // namespace door
