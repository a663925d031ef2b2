// The port front end: the serial operations the door layer uses, dispatched to the
// selected back-end.
#pragma once

#include <cstdint>

namespace door {

struct Door;

enum class PortBackEnd { Internal, Fossil, Digi };

struct PortDriver {
  PortBackEnd backEnd = PortBackEnd::Internal;
  uint8_t port = 1;  // 1-based
  uint16_t receiveBufferSize = 2048;
  uint16_t transmitBufferSize = 2048;
};

bool OpenPort(Door& door, uint8_t port);
void ClosePort(Door& door, uint8_t port);
void SetLineRate(Door& door, uint32_t rate);
void SendByte(Door& door, uint8_t c);
bool ByteAvailable(Door& door);
uint8_t ReadByte(Door& door);
bool CarrierPresent(Door& door);
void DrainOutput(Door& door);
void PurgeOutput(Door& door);

}  // namespace door
