#include "door/comm/port_front_end.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/comm/port_back_end.h"
#include "door/comm/uart_driver.h"
#include "door/state/door.h"
#include "door/state/port_back_end_states.h"
#include "platform/pc/machine.h"

namespace door {

std::string SelectBackEnd(Door& door, const PortBackEnd& backEnd) {
  door.port.backEnd = &backEnd;
  return backEnd.identify(door);
}

PortTable ReadPortTable(Door&) {
  return PortTable{};
}

void WritePortTable(Door& door, const PortTable& table) {
  UartSetPortTable(door.backEnds->uart.driver, table);
}

size_t StageBlock(Door& door, std::string_view bytes, pc::FarPointer& at) {
  std::optional<pc::FarPointer>& buffer = door.port.transferBuffer;
  if (!buffer) buffer = door.pc.memory().Allocate(kBlockTransferSize);
  size_t count = std::min(bytes.size(), kBlockTransferSize);
  door.pc.memory().WriteBytes(*buffer, bytes.substr(0, count));
  at = *buffer;
  return count;
}

bool OpenPort(Door& door, uint8_t port) {
  PortFrontEnd& front = door.port;
  front.portNumber = port;
  front.openSucceeded = front.backEnd->open(door, port);
  return front.openSucceeded;
}

void ClosePort(Door& door, uint8_t port) {
  door.port.backEnd->close(door, port);
}

void SetLineRate(Door& door, uint32_t rate) {
  door.port.backEnd->setRate(door, rate);
}

void SendByte(Door& door, uint8_t c) {
  door.port.backEnd->send(door, c);
}

void SendBlock(Door& door, std::string_view bytes) {
  door.port.backEnd->sendBlock(door, bytes);
}

bool ByteAvailable(Door& door) {
  return door.port.backEnd->byteWaiting(door);
}

uint8_t ReadByte(Door& door) {
  return door.port.backEnd->receive(door);
}

bool CarrierPresent(Door& door) {
  return door.port.backEnd->carrier(door);
}

void DrainOutput(Door& door) {
  door.port.backEnd->drain(door);
}

void PurgeOutput(Door& door) {
  door.port.backEnd->purge(door);
}

}  // namespace door
