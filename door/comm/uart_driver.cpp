#include "door/comm/uart_driver.h"

#include "door/door.h"
#include "door/text/text.h"

namespace door {

namespace {

// UART registers, from the port's base address; with DLAB set, 0 and 1 are the divisor.
constexpr uint16_t kData = 0;
constexpr uint16_t kInterruptEnable = 1;
constexpr uint16_t kInterruptId = 2;
constexpr uint16_t kLineControl = 3;
constexpr uint16_t kModemControl = 4;
constexpr uint16_t kLineStatus = 5;
constexpr uint16_t kModemStatus = 6;

constexpr uint8_t kOpenInterrupts = 0x0D;     // received data, line status, modem status
constexpr uint8_t kTransmitInterrupt = 0x02;  // IER bit 1, on only while there is output
constexpr uint8_t kOpenModemControl = 0x0B;   // DTR, RTS, OUT2
constexpr uint8_t kDivisorLatchAccess = 0x80;
constexpr uint8_t kNothingPending = 0x01;  // IIR bit 0
constexpr uint8_t kHoldingEmpty = 0x20;    // LSR
constexpr uint8_t kClearToSend = 0x10;     // MSR
constexpr uint8_t kCarrierDetect = 0x80;   // MSR

// Bits 1-2 of IIR name the source: 06h line status, 04h received data, 02h holding
// register empty, 00h modem status. A 16550 left with its FIFO on by an earlier
// program adds bits 6-7 and reports a receive time-out as 0Ch, whose bits 1-2 say
// received data. Keeping only bits 1-2 serves every value with one of the four
// actions, each of which clears its condition, so the handler cannot spin.
constexpr uint8_t kInterruptSource = 0x06;
constexpr uint8_t kLineStatusSource = 0x06;
constexpr uint8_t kReceivedDataSource = 0x04;
constexpr uint8_t kHoldingEmptySource = 0x02;

// The interrupt controllers.
constexpr uint16_t kMasterCommand = 0x20;
constexpr uint16_t kMasterMask = 0x21;
constexpr uint16_t kSlaveCommand = 0xA0;
constexpr uint16_t kSlaveMask = 0xA1;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr int kCascadeLine = 2;

// UartPort::status
constexpr uint8_t kReceiveEmpty = 0x01;
constexpr uint8_t kReceiveFull = 0x02;
constexpr uint8_t kTransmitEmpty = 0x04;
constexpr uint8_t kTransmitFull = 0x08;
constexpr uint8_t kReceiveDropped = 0x10;

UartPort* PortOf(Door& door, int port) {
  return port >= 1 && port <= 4 ? &door.uart.ports[port - 1] : nullptr;
}

UartPort* OpenPortOf(Door& door, int port) {
  UartPort* uart = PortOf(door, port);
  return uart != nullptr && uart->open ? uart : nullptr;
}

uint8_t Read(Door& door, const UartPort& port, uint16_t reg) {
  return door.pc.In(static_cast<uint16_t>(port.base + reg));
}

void Write(Door& door, const UartPort& port, uint16_t reg, uint8_t value) {
  door.pc.Out(static_cast<uint16_t>(port.base + reg), value);
}

// Reading these clears whatever the UART still had pending.
void ClearPendingConditions(Door& door, const UartPort& port) {
  Read(door, port, kModemStatus);
  Read(door, port, kLineStatus);
  Read(door, port, kData);
  Read(door, port, kInterruptId);
}

// Both rings: the head or tail moves on first, then the byte is stored or taken there.
void Advance(uint16_t& index, uint16_t size) {
  if (++index == size) index = 0;
}

uint8_t VectorOf(int irq) {
  return static_cast<uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + irq - 8);
}

void SetMaskBit(Door& door, uint16_t maskPort, int line, bool masked) {
  uint8_t mask = door.pc.In(maskPort);
  uint8_t bit = static_cast<uint8_t>(1 << line);
  door.pc.Out(maskPort, masked ? mask | bit : mask & ~bit);
}

void EndOfInterrupt(Door& door, int irq) {
  door.pc.Out(kMasterCommand, kEndOfInterrupt);
  if (irq >= 8) door.pc.Out(kSlaveCommand, kEndOfInterrupt);
}

// Switches the transmit interrupt off and at once back to what it was: a transmit
// interrupt still waiting then reaches the controller as a fresh edge.
void PulseTransmitInterrupt(Door& door, const UartPort& port) {
  uint8_t enabled = Read(door, port, kInterruptEnable);
  Write(door, port, kInterruptEnable, enabled & ~kTransmitInterrupt);
  Write(door, port, kInterruptEnable, enabled);
}

void ReceiveIntoRing(Door& door, UartPort& port) {
  uint8_t c = Read(door, port, kData);
  port.status &= ~kReceiveEmpty;
  if (port.status & kReceiveFull) {
    port.status |= kReceiveDropped;
    return;
  }
  Advance(port.receiveHead, port.receiveSize);
  port.receiveRing[port.receiveHead] = c;
  if (port.receiveHead == port.receiveTail) port.status |= kReceiveFull;
}

void SendFromRing(Door& door, UartPort& port) {
  if (!(port.status & kTransmitEmpty)) {
    Advance(port.transmitTail, port.transmitSize);
    Write(door, port, kData, port.transmitRing[port.transmitTail]);
    if (port.transmitTail == port.transmitHead) port.status |= kTransmitEmpty;
  }
  port.status &= ~kTransmitFull;
}

// The transmit interrupt is on exactly while the transmit ring holds bytes.
void MatchTransmitInterrupt(Door& door, const UartPort& port) {
  uint8_t enabled = Read(door, port, kInterruptEnable) & ~kTransmitInterrupt;
  if (!(port.status & kTransmitEmpty)) enabled |= kTransmitInterrupt;
  Write(door, port, kInterruptEnable, enabled);
}

void ServeCondition(Door& door, UartPort& port, uint8_t source) {
  switch (source) {
    case kLineStatusSource:
      Read(door, port, kLineStatus);
      PulseTransmitInterrupt(door, port);
      break;
    case kReceivedDataSource:
      ReceiveIntoRing(door, port);
      PulseTransmitInterrupt(door, port);
      break;
    case kHoldingEmptySource:
      SendFromRing(door, port);
      [[fallthrough]];
    default:  // modem status
      Read(door, port, kModemStatus);
      MatchTransmitInterrupt(door, port);
      break;
  }
}

// The first open port with an interrupt pending, and its IIR value.
UartPort* FirstPending(Door& door, uint8_t& id) {
  for (UartPort& port : door.uart.ports) {
    if (!port.open) continue;
    id = Read(door, port, kInterruptId);
    if (!(id & kNothingPending)) return &port;
  }
  return nullptr;
}

// The one handler of every hooked IRQ: serves the open ports until none has anything
// pending, scanning again from port 1 after each action.
void ServeInterrupt(Door& door, int irq) {
  uint8_t id = 0;
  while (UartPort* port = FirstPending(door, id))
    ServeCondition(door, *port, id & kInterruptSource);
  EndOfInterrupt(door, irq);
}

void HookIrq(Door& door, int irq) {
  std::optional<pc::Machine::InterruptHandler>& saved = door.uart.savedVector[irq];
  if (!saved) saved = door.pc.GetVector(VectorOf(irq));
  door.pc.SetVector(VectorOf(irq), [&door, irq] { ServeInterrupt(door, irq); });
  if (irq >= 8) {
    SetMaskBit(door, kMasterMask, kCascadeLine, false);
    SetMaskBit(door, kSlaveMask, irq - 8, false);
  } else {
    SetMaskBit(door, kMasterMask, irq, false);
  }
}

// The cascade line stays open: other IRQs of the slave may need it.
void UnhookIrq(Door& door, int irq) {
  SetMaskBit(door, irq >= 8 ? kSlaveMask : kMasterMask, irq & 7, true);
  std::optional<pc::Machine::InterruptHandler>& saved = door.uart.savedVector[irq];
  door.pc.SetVector(VectorOf(irq), std::move(*saved));
  saved.reset();
}

bool IrqInUse(const Door& door, int irq) {
  for (const UartPort& port : door.uart.ports)
    if (port.open && port.irq == irq) return true;
  return false;
}

// 115200 / rate to the nearest whole number, halves up, for a rate within 300..115200.
uint16_t DivisorFor(uint32_t rate) {
  constexpr uint32_t kClockRate = 115200;
  rate = rate < 300 ? 300 : rate > kClockRate ? kClockRate : rate;
  return static_cast<uint16_t>((2 * kClockRate + rate) / (2 * rate));
}

uint8_t LineControlValue(int dataBits, char parity, int stopBits) {
  uint8_t value = dataBits >= 5 && dataBits <= 8 ? static_cast<uint8_t>(dataBits - 5) : 0x03;
  if (stopBits == 2) value |= 0x04;
  switch (UpperCase(parity)) {
    case 'E':
      return value | 0x18;
    case 'O':
      return value | 0x08;
    case 'M':
      return value | 0x28;
    case 'S':
      return value | 0x38;
    default:
      return value;
  }
}

void PurgeReceive(Door& door, UartPort& port) {
  port.receiveHead = port.receiveTail = 0;
  port.status = (port.status & ~(kReceiveFull | kReceiveDropped)) | kReceiveEmpty;
  ClearPendingConditions(door, port);
}

void PurgeTransmit(Door& door, UartPort& port) {
  port.transmitHead = port.transmitTail = 0;
  port.status = (port.status & ~kTransmitFull) | kTransmitEmpty;
  Read(door, port, kInterruptId);
  Read(door, port, kModemStatus);
  Read(door, port, kLineStatus);
}

}  // namespace

void UartSetPortTable(Door& door, const PortTable& table) {
  for (size_t i = 0; i < door.uart.ports.size(); ++i) {
    door.uart.ports[i].base = table.base[i];
    door.uart.ports[i].irq = table.irq[i];
  }
}

// Beyond a bad or open port, Open also refuses what would leave the door hanging or
// writing outside its rings: an IRQ above 15, an empty ring, or no UART at the base
// (IER's upper bits always read 0; nothing there reads FFh).
bool UartOpen(Door& door, int port, uint16_t receiveSize, uint16_t transmitSize) {
  UartPort* uart = PortOf(door, port);
  if (uart == nullptr || uart->open || uart->irq > 15 || receiveSize == 0 || transmitSize == 0)
    return false;
  if (Read(door, *uart, kInterruptEnable) == 0xFF) return false;
  door.pc.DisableInterrupts();
  uart->savedIer = Read(door, *uart, kInterruptEnable);
  Write(door, *uart, kInterruptEnable, kOpenInterrupts);
  ClearPendingConditions(door, *uart);
  HookIrq(door, uart->irq);
  Write(door, *uart, kModemControl, kOpenModemControl);
  uart->receiveSize = receiveSize;
  uart->transmitSize = transmitSize;
  uart->receiveRing.assign(receiveSize, 0);
  uart->transmitRing.assign(transmitSize, 0);
  uart->open = true;
  door.pc.EnableInterrupts();
  return true;
}

void UartSetLine(Door& door, int port, uint32_t rate, int dataBits, char parity, int stopBits) {
  UartPort* uart = OpenPortOf(door, port);
  if (uart == nullptr) return;
  uint16_t divisor = DivisorFor(rate);
  door.pc.DisableInterrupts();
  Read(door, *uart, kLineStatus);
  Read(door, *uart, kData);
  Write(door, *uart, kLineControl, LineControlValue(dataBits, parity, stopBits));
  Write(door, *uart, kLineControl, Read(door, *uart, kLineControl) | kDivisorLatchAccess);
  Write(door, *uart, kData, static_cast<uint8_t>(divisor));
  Write(door, *uart, kInterruptEnable, static_cast<uint8_t>(divisor >> 8));
  Write(door, *uart, kLineControl, Read(door, *uart, kLineControl) & ~kDivisorLatchAccess);
  ClearPendingConditions(door, *uart);
  Write(door, *uart, kModemControl, kOpenModemControl);
  PurgeReceive(door, *uart);
  PurgeTransmit(door, *uart);
  EndOfInterrupt(door, uart->irq);
  door.pc.EnableInterrupts();
}

// MCR stays as it is: DTR and RTS stay on after the door ends.
void UartClose(Door& door, int port) {
  UartPort* uart = OpenPortOf(door, port);
  if (uart == nullptr) return;
  door.pc.DisableInterrupts();
  Write(door, *uart, kInterruptEnable, uart->savedIer);
  uart->open = false;
  if (!IrqInUse(door, uart->irq)) UnhookIrq(door, uart->irq);
  ClearPendingConditions(door, *uart);
  uart->receiveRing = std::vector<uint8_t>();
  uart->transmitRing = std::vector<uint8_t>();
  door.pc.EnableInterrupts();
}

void UartCloseAll(Door& door) {
  for (int port = 1; port <= 4; ++port) UartClose(door, port);
}

// A port that is not open takes nothing (the message of a failed open, say).
void UartTransmit(Door& door, int port, uint8_t c) {
  UartPort* uart = OpenPortOf(door, port);
  if (uart == nullptr) return;
  // The handler makes room; every pass into the machine lets it run.
  while (uart->status & kTransmitFull) door.pc.EnableInterrupts();
  door.pc.DisableInterrupts();
  Advance(uart->transmitHead, uart->transmitSize);
  uart->transmitRing[uart->transmitHead] = c;
  if (uart->transmitHead == uart->transmitTail) uart->status |= kTransmitFull;
  uart->status &= ~kTransmitEmpty;
  // With the holding register empty the transmit interrupt follows at once.
  Write(door, *uart, kInterruptEnable, Read(door, *uart, kInterruptEnable) | kTransmitInterrupt);
  door.pc.EnableInterrupts();
}

uint8_t UartReceive(Door& door, int port) {
  UartPort* uart = OpenPortOf(door, port);
  if (uart == nullptr) return 0;
  door.pc.DisableInterrupts();
  uint8_t c = 0;
  if (!(uart->status & kReceiveEmpty)) {
    Advance(uart->receiveTail, uart->receiveSize);
    c = uart->receiveRing[uart->receiveTail];
    uart->status &= ~(kReceiveFull | kReceiveDropped);
    if (uart->receiveTail == uart->receiveHead) uart->status |= kReceiveEmpty;
  }
  door.pc.EnableInterrupts();
  return c;
}

bool UartReceiveWaiting(Door& door, int port) {
  UartPort* uart = OpenPortOf(door, port);
  return uart != nullptr && !(uart->status & kReceiveEmpty);
}

// Done once the handler has handed the last byte to the UART and switched the transmit
// interrupt off; no time limit. Each IER read is a pass into the machine, where the
// handler runs.
void UartDrain(Door& door, int port) {
  UartPort* uart = OpenPortOf(door, port);
  if (uart == nullptr) return;
  while ((Read(door, *uart, kInterruptEnable) & kTransmitInterrupt) ||
         !(uart->status & kTransmitEmpty)) {
  }
}

void UartPurge(Door& door, int port, char which) {
  UartPort* uart = OpenPortOf(door, port);
  if (uart == nullptr) return;
  which = UpperCase(which);
  door.pc.DisableInterrupts();
  if (which == 'I' || which == 'B') PurgeReceive(door, *uart);
  if (which == 'O' || which == 'B') PurgeTransmit(door, *uart);
  door.pc.EnableInterrupts();
}

bool UartCtsOff(Door& door, int port) {
  UartPort* uart = PortOf(door, port);
  return uart != nullptr && !(Read(door, *uart, kModemStatus) & kClearToSend);
}

bool UartHoldingRegisterBusy(Door& door, int port) {
  UartPort* uart = PortOf(door, port);
  return uart != nullptr && !(Read(door, *uart, kLineStatus) & kHoldingEmpty);
}

bool UartCarrierDetect(Door& door, int port) {
  UartPort* uart = PortOf(door, port);
  return uart != nullptr && (Read(door, *uart, kModemStatus) & kCarrierDetect);
}

}  // namespace door
