// The state of the port front end: the back-end in use and what each back-end keeps.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/memory.h"

namespace door {

struct PortBackEnd;
extern const PortBackEnd kUartPort;

struct PortFrontEnd {
  const PortBackEnd* backEnd = &kUartPort;  // the back-end in use
  uint8_t portNumber = 1;                   // named by the last OpenPort, 1-based
  uint16_t receiveBufferSize = 2048;        // the rings of the UART back-end
  uint16_t transmitBufferSize = 2048;
  bool openSucceeded = false;
  // The UART back-end's port has modem lines: CTS is tested before each byte of a block.
  bool uartCtsEachByte = false;
  bool bnuFossil = false;   // the FOSSIL's identification holds "BNU": its rate table
  uint16_t fossilPort = 0;  // portNumber - 1, from OpenPort on
  uint16_t digiPort = 0;
  bool digiTransmitReady = false;  // the Digi driver last reported room for a byte
  // The 19-byte answer of FOSSIL function 1Bh, in PC memory once the FOSSIL was asked.
  std::optional<pc::FarPointer> fossilInfo;
  // Where the FOSSIL and Digi back-ends put a block for their driver, once one was sent.
  std::optional<pc::FarPointer> transferBuffer;
};

}  // namespace door
