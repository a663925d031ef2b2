#include "door/comm/uart_port.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "door/comm/uart_driver.h"
#include "door/state/door.h"
#include "door/state/port_back_end_states.h"

namespace door {

namespace {

std::string Identify(Door&) {
  return "";
}

bool Open(Door& door, uint8_t port) {
  UartCloseAll(door.backEnds->uart.driver, door.pc);
  bool opened =
      UartOpen(door.backEnds->uart.driver, door.pc, port, door.backEnds->uart.receiveBufferSize,
               door.backEnds->uart.transmitBufferSize);
  door.backEnds->uart.ctsEachByte =
      opened && UartCtsMayDrop(door.backEnds->uart.driver, door.pc, port);
  return opened;
}

void Close(Door& door, uint8_t port) {
  UartClose(door.backEnds->uart.driver, door.pc, port);
}

void SetRate(Door& door, uint32_t rate) {
  UartSetLine(door.backEnds->uart.driver, door.pc, door.port.portNumber, rate, 8, 'N', 1);
}

// Waits while CTS is off or the holding register is full; false when the carrier went.
bool ReadyToSend(Door& door) {
  return UartWaitReadyToSend(door.backEnds->uart.driver, door.pc, door.port.portNumber);
}

void Send(Door& door, uint8_t c) {
  if (ReadyToSend(door)) UartTransmit(door.backEnds->uart.driver, door.pc, door.port.portNumber, c);
}

// One wait for the line, then the ring takes the whole block; where CTS may drop (a
// modem's line), the wait comes before each byte, as for a byte on its own.
void BlockSend(Door& door, std::string_view bytes) {
  if (door.backEnds->uart.ctsEachByte) {
    for (char c : bytes) Send(door, static_cast<uint8_t>(c));
  } else if (ReadyToSend(door)) {
    UartTransmitBlock(door.backEnds->uart.driver, door.pc, door.port.portNumber, bytes);
  }
}

bool ByteWaiting(Door& door) {
  return UartReceiveWaiting(door.backEnds->uart.driver, door.port.portNumber);
}

uint8_t Receive(Door& door) {
  return UartReceive(door.backEnds->uart.driver, door.pc, door.port.portNumber);
}

bool Carrier(Door& door) {
  return UartCarrierDetect(door.backEnds->uart.driver, door.pc, door.port.portNumber);
}

void Drain(Door& door) {
  UartDrain(door.backEnds->uart.driver, door.pc, door.port.portNumber);
}

void Purge(Door& door) {
  UartPurge(door.backEnds->uart.driver, door.pc, door.port.portNumber, 'O');
}

}  // namespace

const PortBackEnd kUartPort{
    .controlWord = "",
    .driverName = "",
    .residentSetting = "",
    .reportsDriver = false,
    .failureLines = {},  // the door's own UART driver says nothing
    .identify = Identify,
    .open = Open,
    .close = Close,
    .setRate = SetRate,
    .send = Send,
    .sendBlock = BlockSend,
    .byteWaiting = ByteWaiting,
    .receive = Receive,
    .carrier = Carrier,
    .drain = Drain,
    .purge = Purge,
};

}  // namespace door
