// The door's own interrupt-driven driver for the 8250/16450 UARTs of COM1-COM4: one
// receive and one transmit ring per open port, filled and emptied by its interrupt
// handler. The port front end calls it when the internal back-end is selected.
#pragma once

#include <cstdint>

#include "door/comm/uart_driver_state.h"

namespace door {

struct Door;
struct PortTable;

void UartSetPortTable(Door& door, const PortTable& table);
bool UartOpen(Door& door, int port, uint16_t receiveSize, uint16_t transmitSize);
void UartSetLine(Door& door, int port, uint32_t rate, int dataBits, char parity, int stopBits);
void UartClose(Door& door, int port);
void UartCloseAll(Door& door);
void UartTransmit(Door& door, int port, uint8_t c);
uint8_t UartReceive(Door& door, int port);
bool UartReceiveWaiting(Door& door, int port);
void UartDrain(Door& door, int port);
void UartPurge(Door& door, int port, char which);
bool UartCtsOff(Door& door, int port);
bool UartHoldingRegisterBusy(Door& door, int port);
bool UartCarrierDetect(Door& door, int port);

}  // namespace door
