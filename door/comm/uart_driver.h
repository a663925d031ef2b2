// The door's own interrupt-driven driver for the 8250/16450 UARTs of COM1-COM4: one
// receive and one transmit ring per open port, filled and emptied by its interrupt
// handler. It works on its own state and the machine; the UART back-end calls it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc/machine.h"

namespace door {

struct PortTable;

struct UartDriverPort {
  uint16_t base = 0;
  uint8_t irq = 0;
  bool open = false;
  std::vector<uint8_t> receiveRing, transmitRing;
  uint16_t receiveSize = 0, transmitSize = 0;
  uint16_t receiveHead = 0, receiveTail = 0;
  uint16_t transmitHead = 0, transmitTail = 0;
  // Bit 0 receive ring empty, 1 receive ring full, 2 transmit ring empty, 3 transmit ring
  // full, 4 a received byte was dropped.
  uint8_t status = 0x05;
  // The IER found at open, put back at close: kept per port, so closing one of two open
  // ports gives its UART its own value back.
  uint8_t savedIer = 0;
};

struct UartDriver {
  std::array<UartDriverPort, 4> ports;
  // Per IRQ, the vector found when the first open port on it hooked it; empty while the
  // IRQ is not hooked, so a second port on the same IRQ never saves the driver's own
  // handler.
  std::array<std::optional<pc::Machine::InterruptHandler>, 16> savedVector;
};

void UartSetPortTable(UartDriver& driver, const PortTable& table);
// The interrupt handler keeps `driver` and `machine` while a port is open.
bool UartOpen(UartDriver& driver, pc::Machine& machine, int port, uint16_t receiveSize,
              uint16_t transmitSize);
void UartSetLine(UartDriver& driver, pc::Machine& machine, int port, uint32_t rate, int dataBits,
                 char parity, int stopBits);
void UartClose(UartDriver& driver, pc::Machine& machine, int port);
void UartCloseAll(UartDriver& driver, pc::Machine& machine);
void UartTransmit(UartDriver& driver, pc::Machine& machine, int port, uint8_t c);
uint8_t UartReceive(UartDriver& driver, pc::Machine& machine, int port);
bool UartReceiveWaiting(UartDriver& driver, int port);
void UartDrain(UartDriver& driver, pc::Machine& machine, int port);
void UartPurge(UartDriver& driver, pc::Machine& machine, int port, char which);
bool UartCtsOff(UartDriver& driver, pc::Machine& machine, int port);
bool UartHoldingRegisterBusy(UartDriver& driver, pc::Machine& machine, int port);
bool UartCarrierDetect(UartDriver& driver, pc::Machine& machine, int port);

}  // namespace door
