// The port front end: the serial operations the door layer uses, dispatched to the
// selected back-end (a resident FOSSIL or DigiBoard driver behind INT 14h, or the door's
// own UART driver).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "door/comm/port_table.h"
#include "platform/pc/memory.h"

namespace door {

struct Door;

enum class PortBackEnd { Internal, Fossil, Digi };

struct PortDriver {
  PortBackEnd backEnd = PortBackEnd::Internal;  // the back-end in use
  uint8_t portNumber = 1;                       // named by the last OpenPort, 1-based
  uint16_t receiveBufferSize = 2048;            // the rings of the internal back-end
  uint16_t transmitBufferSize = 2048;
  bool openSucceeded = false;
  bool bnuFossil = false;   // the FOSSIL's identification holds "BNU": its rate table
  uint16_t fossilPort = 0;  // portNumber - 1, from OpenPort on
  uint16_t digiPort = 0;
  bool digiTransmitReady = false;  // the Digi driver last reported room for a byte
  // The 19-byte answer of FOSSIL function 1Bh, in PC memory once the FOSSIL was asked.
  std::optional<pc::FarPointer> fossilInfo;
};

// The back-end for the session; the FOSSIL and Digi ones return their identification.
std::string SelectFossilDriver(Door& door);
std::string SelectDigiDriver(Door& door);
void SelectInternalDriver(Door& door);
// The standard table, and the one the internal back-end is to use.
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
