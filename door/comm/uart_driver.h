// The door's own interrupt-driven driver for the 8250/16450 UARTs of COM1-COM4: one
// receive and one transmit ring per open port, filled and emptied by its interrupt
// handler. It works on its own state and the machine; the UART back-end calls it.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/state/port_table.h"
#include "door/state/uart_driver_state.h"

namespace door {

// Every session writes the table, whatever its back-end; inline, so that a session with
// another back-end runs none of the driver's code.
inline void UartSetPortTable(UartDriver& driver, const PortTable& table) {
  for (size_t i = 0; i < driver.ports.size(); ++i) {
    driver.ports[i].base = table.base[i];
    driver.ports[i].irq = table.irq[i];
  }
}
// The interrupt handler keeps `driver` and `machine` while a port is open.
bool UartOpen(UartDriver& driver, pc::Machine& machine, int port, uint16_t receiveSize,
              uint16_t transmitSize);
void UartSetLine(UartDriver& driver, pc::Machine& machine, int port, uint32_t rate, int dataBits,
                 char parity, int stopBits);
void UartClose(UartDriver& driver, pc::Machine& machine, int port);
void UartCloseAll(UartDriver& driver, pc::Machine& machine);
void UartTransmit(UartDriver& driver, pc::Machine& machine, int port, uint8_t c);
// The same as transmitting each byte in turn: the ring takes as much as it has room for
// at a time.
void UartTransmitBlock(UartDriver& driver, pc::Machine& machine, int port, std::string_view bytes);
uint8_t UartReceive(UartDriver& driver, pc::Machine& machine, int port);
bool UartReceiveWaiting(UartDriver& driver, int port);
void UartDrain(UartDriver& driver, pc::Machine& machine, int port);
void UartPurge(UartDriver& driver, pc::Machine& machine, int port, char which);
bool UartCtsOff(UartDriver& driver, pc::Machine& machine, int port);
// The port's UART is wired to a line whose CTS may drop (a serial device's).
bool UartCtsMayDrop(UartDriver& driver, pc::Machine& machine, int port);
bool UartHoldingRegisterBusy(UartDriver& driver, pc::Machine& machine, int port);
bool UartCarrierDetect(UartDriver& driver, pc::Machine& machine, int port);
// Waits while CTS is off or the holding register is full, as UartCtsOff,
// UartHoldingRegisterBusy and then UartCarrierDetect in turn would; false when the carrier
// went.
bool UartWaitReadyToSend(UartDriver& driver, pc::Machine& machine, int port);

}  // namespace door
