/*
 * Adapts the door's UART driver to the back-end table, supplying the machine, the ring sizes and
 * the port number kept in door.port. Open and Close take the port as an argument, while the other
 * operations use the number OpenPort stored.
 */
#include "door/comm/uart_port.h"

#include <cstdint>
#include <string>

#include "door/comm/uart_driver.h"
#include "door/door.h"

namespace door {

namespace {

std::string Identify(Door&) {
  return "";
}

bool Open(Door& door, uint8_t port) {
  // Closing all ports first also lets the same port be opened again, which UartOpen would refuse.
  UartCloseAll(door.uartDriver, door.pc);
  return UartOpen(door.uartDriver, door.pc, port, door.port.receiveBufferSize,
                  door.port.transmitBufferSize);
}

void Close(Door& door, uint8_t port) {
  UartClose(door.uartDriver, door.pc, port);
}

void SetRate(Door& door, uint32_t rate) {
  UartSetLine(door.uartDriver, door.pc, door.port.portNumber, rate, 8, 'N', 1);
}

void Send(Door& door, uint8_t c) {
  UartDriver& driver = door.uartDriver;
  int port = door.port.portNumber;
  // Carrier is looked at only while the UART cannot take a byte; if it is gone, the byte is
  // dropped rather than waited on forever.
  while (UartCtsOff(driver, door.pc, port) || UartHoldingRegisterBusy(driver, door.pc, port))
    if (!UartCarrierDetect(driver, door.pc, port)) return;
  UartTransmit(driver, door.pc, port, c);
}

bool ByteWaiting(Door& door) {
  return UartReceiveWaiting(door.uartDriver, door.port.portNumber);
}

uint8_t Receive(Door& door) {
  return UartReceive(door.uartDriver, door.pc, door.port.portNumber);
}

bool Carrier(Door& door) {
  return UartCarrierDetect(door.uartDriver, door.pc, door.port.portNumber);
}

void Drain(Door& door) {
  UartDrain(door.uartDriver, door.pc, door.port.portNumber);
}

void Purge(Door& door) {
  // 'O' empties the transmit ring only; received bytes stay.
  UartPurge(door.uartDriver, door.pc, door.port.portNumber, 'O');
}

}  // namespace

const PortBackEnd kUartPort{
    .identify = Identify,
    .open = Open,
    .close = Close,
    .setRate = SetRate,
    .send = Send,
    .byteWaiting = ByteWaiting,
    .receive = Receive,
    .carrier = Carrier,
    .drain = Drain,
    .purge = Purge,
};

}  // namespace door
