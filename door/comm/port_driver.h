// The port front end: the serial operations the door layer uses, each called through
// the table of the chosen back-end (a resident FOSSIL or DigiBoard driver behind INT
// 14h, or the door's own UART driver).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "door/comm/port_back_end.h"
#include "door/comm/uart_port.h"
#include "platform/pc/memory.h"

namespace door {

struct Door;

// The serial port table: COM1-COM4 base addresses and interrupt lines.
struct PortTable {
  std::array<uint16_t, 4> base{0x3F8, 0x2F8, 0x3E8, 0x2E8};
  std::array<uint8_t, 4> irq{4, 3, 4, 3};
};

struct PortFrontEnd {
  const PortBackEnd* backEnd = &kUartPort;  // the back-end in use
  uint8_t portNumber = 1;                   // named by the last OpenPort, 1-based
  uint16_t receiveBufferSize = 2048;        // the rings of the UART back-end
  uint16_t transmitBufferSize = 2048;
  bool openSucceeded = false;
  bool bnuFossil = false;   // the FOSSIL's identification holds "BNU": its rate table
  uint16_t fossilPort = 0;  // portNumber - 1, from OpenPort on
  uint16_t digiPort = 0;
  bool digiTransmitReady = false;  // the Digi driver last reported room for a byte
  // The 19-byte answer of FOSSIL function 1Bh, in PC memory once the FOSSIL was asked.
  std::optional<pc::FarPointer> fossilInfo;
};

// Makes `backEnd` (kFossilPort, kDigiPort or kUartPort) the one for the session; the
// identification of its driver, empty for the door's own UART driver.
std::string SelectBackEnd(Door& door, const PortBackEnd& backEnd);
// The standard table, and the one the UART back-end is to use.
PortTable ReadPortTable(Door& door);
void WritePortTable(Door& door, const PortTable& table);

bool OpenPort(Door& door, uint8_t port);
void ClosePort(Door& door, uint8_t port);
void SetLineRate(Door& door, uint32_t rate);
void SendByte(Door& door, uint8_t c);
bool ByteAvailable(Door& door);
// A received byte without waiting; 0 when none.
uint8_t ReadByte(Door& door);
bool CarrierPresent(Door& door);
void DrainOutput(Door& door);
void PurgeOutput(Door& door);

}  // namespace door
