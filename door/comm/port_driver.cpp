#include "door/comm/port_driver.h"

#include <cstdint>

#include "door/door.h"

namespace door {

namespace {

constexpr uint8_t kFossilInterrupt = 0x14;

// One INT 14h call to the FOSSIL: the port in DX, the function in AH, AL as given.
pc::Registers CallFossil(Door& door, uint8_t function, uint8_t al = 0) {
  pc::Registers r;
  r.dx = static_cast<uint16_t>(door.port.port - 1);
  r.ax = static_cast<uint16_t>((function << 8) | al);
  door.pc.Interrupt(kFossilInterrupt, r);
  return r;
}

bool IsFossil(const Door& door) {
  return door.port.backEnd == PortBackEnd::Fossil;
}

// FOSSIL function 00h rate code (8N1 in the low bits), rows tried from the top.
uint8_t FossilRateCode(uint32_t rate) {
  struct Row {
    uint32_t low, high;
    uint8_t code;
  };
  constexpr Row kRows[] = {
      {76801, UINT32_MAX, 0x83}, {57601, 76800, 0x63}, {38401, 57600, 0x43}, {300, 300, 0x43},
      {600, 600, 0x63},          {1200, 1200, 0x83},   {2400, 2400, 0xA3},   {4800, 4800, 0xC3},
      {9600, 9600, 0xE3},        {9601, 19200, 0x03},  {19201, 38400, 0x23},
  };
  for (const Row& row : kRows)
    if (rate >= row.low && rate <= row.high) return row.code;
  return 0x03;
}

}  // namespace

// The identification texts of the FOSSIL and Digi drivers come with their back-ends.
std::string SelectFossilDriver(Door& door) {
  door.port.backEnd = PortBackEnd::Fossil;
  return "";
}

std::string SelectDigiDriver(Door& door) {
  door.port.backEnd = PortBackEnd::Digi;
  return "";
}

void SelectInternalDriver(Door& door) {
  door.port.backEnd = PortBackEnd::Internal;
}

PortTable ReadPortTable(Door& door) {
  return door.port.table;
}

void WritePortTable(Door& door, const PortTable& table) {
  door.port.table = table;
}

bool OpenPort(Door& door, uint8_t port) {
  door.port.port = port;
  door.port.openSucceeded = false;
  if (!IsFossil(door)) return false;
  if (door.session.extendedFossil) {
    CallFossil(door, 0x09);
    CallFossil(door, 0x0A);
    door.port.openSucceeded = true;
  } else {
    CallFossil(door, 0x05);
    door.port.openSucceeded = CallFossil(door, 0x04).ax == 0x1954;
  }
  return door.port.openSucceeded;
}

void ClosePort(Door& door, uint8_t port) {
  door.port.port = port;
  if (IsFossil(door)) CallFossil(door, 0x05);
}

void SetLineRate(Door& door, uint32_t rate) {
  if (!IsFossil(door) || door.session.extendedFossil) return;
  CallFossil(door, 0x00, FossilRateCode(rate));
}

void SendByte(Door& door, uint8_t c) {
  if (IsFossil(door)) CallFossil(door, 0x01, c);
}

bool ByteAvailable(Door& door) {
  return IsFossil(door) && (CallFossil(door, 0x03).ah() & 0x01) != 0;
}

uint8_t ReadByte(Door& door) {
  if (!ByteAvailable(door)) return 0;
  return CallFossil(door, 0x02).al();
}

bool CarrierPresent(Door& door) {
  return IsFossil(door) && (CallFossil(door, 0x03).al() & 0x80) != 0;
}

void DrainOutput(Door& door) {
  if (IsFossil(door)) CallFossil(door, 0x08);
}

void PurgeOutput(Door& door) {
  if (IsFossil(door)) CallFossil(door, 0x09);
}

}  // namespace door
