// The port front end: the serial operations the door layer uses, dispatched to the
// selected back-end.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace door {

struct Door;

enum class PortBackEnd { Internal, Fossil, Digi };

// The standard serial port table: COM1-COM4 base addresses and interrupt lines.
struct PortTable {
  std::array<uint16_t, 4> base{0x3F8, 0x2F8, 0x3E8, 0x2E8};
  std::array<uint8_t, 4> irq{4, 3, 4, 3};
};

struct PortDriver {
  PortBackEnd backEnd = PortBackEnd::Internal;
  uint8_t port = 1;  // 1-based
  uint16_t receiveBufferSize = 2048;
  uint16_t transmitBufferSize = 2048;
  bool openSucceeded = false;
  PortTable table;  // the one the internal UART back-end uses
};

// The back-end for the session; the FOSSIL and Digi ones return their identification.
std::string SelectFossilDriver(Door& door);
std::string SelectDigiDriver(Door& door);
void SelectInternalDriver(Door& door);
PortTable ReadPortTable(Door& door);
void WritePortTable(Door& door, const PortTable& table);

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
