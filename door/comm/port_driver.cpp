/*
 * Passes each serial operation on through the function table that door.port.backEnd points to.
 * SelectBackEnd keeps only the address, so the table must outlive its use.
 */
#include "door/comm/port_driver.h"

#include <cstdint>
#include <string>

#include "door/comm/port_back_end.h"
#include "door/comm/uart_driver.h"
#include "door/door.h"

namespace door {

std::string SelectBackEnd(Door& door, const PortBackEnd& backEnd) {
  door.port.backEnd = &backEnd;
  return backEnd.identify(door);
}

PortTable ReadPortTable(Door&) {
  return PortTable{};
}

void WritePortTable(Door& door, const PortTable& table) {
  // Goes straight to the UART driver, whichever back-end is selected. It belongs before OpenPort:
  // the driver reads base and IRQ from this table at close as well as at open.
  UartSetPortTable(door.uartDriver, table);
}

bool OpenPort(Door& door, uint8_t port) {
  PortFrontEnd& front = door.port;
  // Stored before the open and kept if that fails; the UART back-end takes its port from here in
  // calls that pass none.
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
