#include "door/comm/uart_driver.h"

#include <algorithm>
#include <cstring>

#include "door/state/port_table.h"
#include "door/text/text.h"
#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

using namespace pc::uart;

// IER while the port is open: received data, line status, modem status; the transmit
// interrupt is on only while there is output.
constexpr uint8_t kOpenInterrupts =
    kReceivedDataInterrupt | kLineStatusInterrupt | kModemStatusInterrupt;
constexpr uint8_t kOpenModemControl = kDataTerminalReady | kRequestToSend | kOut2;

// UartDriverPort::status
constexpr uint8_t kReceiveEmpty = 0x01;
constexpr uint8_t kReceiveFull = 0x02;
constexpr uint8_t kTransmitEmpty = 0x04;
constexpr uint8_t kTransmitFull = 0x08;
constexpr uint8_t kReceiveDropped = 0x10;

UartDriverPort* PortOf(UartDriver& driver, int port) {
  return port >= 1 && port <= 4 ? &driver.ports[port - 1] : nullptr;
}

UartDriverPort* OpenPortOf(UartDriver& driver, int port) {
  UartDriverPort* uart = PortOf(driver, port);
  return uart != nullptr && uart->open ? uart : nullptr;
}

// Inline at every use, as the machine answers the chip: the handler makes seven
// accesses a byte.
[[gnu::always_inline]] inline uint8_t Read(pc::Machine& machine, const UartDriverPort& port,
                                           uint16_t reg) {
  return machine.In(port.base, reg);
}

[[gnu::always_inline]] inline void Write(pc::Machine& machine, const UartDriverPort& port,
                                         uint16_t reg, uint8_t value) {
  machine.Out(port.base, reg, value);
}

// Reading these clears whatever the UART still had pending.
void ClearPendingConditions(pc::Machine& machine, const UartDriverPort& port) {
  Read(machine, port, kModemStatus);
  Read(machine, port, kLineStatus);
  Read(machine, port, kData);
  Read(machine, port, kInterruptId);
}

// Both rings: the head or tail moves on first, then the byte is stored or taken there.
void Advance(uint16_t& index, uint16_t size) {
  if (++index == size) index = 0;
}

void SetMaskBit(pc::Machine& machine, uint16_t maskPort, int line, bool masked) {
  uint8_t mask = machine.In(maskPort);
  uint8_t bit = static_cast<uint8_t>(1 << line);
  machine.Out(maskPort, masked ? mask | bit : mask & ~bit);
}

// After every byte: inline.
[[gnu::always_inline]] inline void EndOfInterrupt(pc::Machine& machine, int irq) {
  machine.Out(pc::pic::kMasterCommand, pc::pic::kEndOfInterrupt);
  if (irq >= 8) machine.Out(pc::pic::kSlaveCommand, pc::pic::kEndOfInterrupt);
}

// Switches the transmit interrupt off and at once back to what it was: a transmit
// interrupt still waiting then reaches the controller as a fresh edge.
void PulseTransmitInterrupt(pc::Machine& machine, const UartDriverPort& port) {
  uint8_t enabled = Read(machine, port, kInterruptEnable);
  Write(machine, port, kInterruptEnable, enabled & ~kHoldingEmptyInterrupt);
  Write(machine, port, kInterruptEnable, enabled);
}

void ReceiveIntoRing(pc::Machine& machine, UartDriverPort& port) {
  uint8_t c = Read(machine, port, kData);
  port.status &= ~kReceiveEmpty;
  if (port.status & kReceiveFull) {
    port.status |= kReceiveDropped;
    return;
  }
  Advance(port.receiveHead, port.receiveSize);
  port.receiveRing[port.receiveHead] = c;
  if (port.receiveHead == port.receiveTail) port.status |= kReceiveFull;
}

void SendFromRing(pc::Machine& machine, UartDriverPort& port) {
  if (!(port.status & kTransmitEmpty)) {
    Advance(port.transmitTail, port.transmitSize);
    Write(machine, port, kData, port.transmitRing[port.transmitTail]);
    if (port.transmitTail == port.transmitHead) port.status |= kTransmitEmpty;
  }
  port.status &= ~kTransmitFull;
}

// The transmit interrupt is on exactly while the transmit ring holds bytes.
void MatchTransmitInterrupt(pc::Machine& machine, const UartDriverPort& port) {
  uint8_t enabled = Read(machine, port, kInterruptEnable) & ~kHoldingEmptyInterrupt;
  if (!(port.status & kTransmitEmpty)) enabled |= kHoldingEmptyInterrupt;
  Write(machine, port, kInterruptEnable, enabled);
}

// A 16550 left with its FIFO on by an earlier program adds bits 6-7 to IIR and reports a
// receive time-out as 0Ch, whose source bits say received data. Keeping only the source
// bits serves every value with one of the four actions, each of which clears its
// condition, so the handler cannot spin.
void ServeCondition(pc::Machine& machine, UartDriverPort& port, uint8_t source) {
  switch (source) {
    case kLineStatusPending:
      Read(machine, port, kLineStatus);
      PulseTransmitInterrupt(machine, port);
      break;
    case kReceivedDataPending:
      ReceiveIntoRing(machine, port);
      PulseTransmitInterrupt(machine, port);
      break;
    case kHoldingEmptyPending:
      SendFromRing(machine, port);
      [[fallthrough]];
    default:  // modem status
      Read(machine, port, kModemStatus);
      MatchTransmitInterrupt(machine, port);
      break;
  }
}

// The first open port with an interrupt pending, and its IIR value.
UartDriverPort* FirstPending(UartDriver& driver, pc::Machine& machine, uint8_t& id) {
  for (UartDriverPort& port : driver.ports) {
    if (!port.open) continue;
    id = Read(machine, port, kInterruptId);
    if (!(id & kNonePending)) return &port;
  }
  return nullptr;
}

// The one handler of every hooked IRQ: serves the open ports until none has anything
// pending, scanning again from port 1 after each action.
void ServeInterrupt(UartDriver& driver, pc::Machine& machine, int irq) {
  uint8_t id = 0;
  while (UartDriverPort* port = FirstPending(driver, machine, id))
    ServeCondition(machine, *port, id & kPendingSource);
  EndOfInterrupt(machine, irq);
}

void ServeHookedIrq(void* data) {
  const UartIrqHook& hook = *static_cast<const UartIrqHook*>(data);
  ServeInterrupt(*hook.driver, *hook.machine, hook.irq);
}

void HookIrq(UartDriver& driver, pc::Machine& machine, int irq) {
  std::optional<pc::InterruptHandler>& saved = driver.savedVector[irq];
  if (!saved) saved = machine.GetVector(pc::IrqVector(irq));
  driver.hooks[irq] = UartIrqHook{&driver, &machine, irq};
  machine.SetVector(pc::IrqVector(irq), pc::InterruptHandler(ServeHookedIrq, &driver.hooks[irq]));
  if (irq >= 8) {
    SetMaskBit(machine, pc::pic::kMasterMask, pc::pic::kCascadeLine, false);
    SetMaskBit(machine, pc::pic::kSlaveMask, irq - 8, false);
  } else {
    SetMaskBit(machine, pc::pic::kMasterMask, irq, false);
  }
}

// The cascade line stays open: other IRQs of the slave may need it.
void UnhookIrq(UartDriver& driver, pc::Machine& machine, int irq) {
  SetMaskBit(machine, irq >= 8 ? pc::pic::kSlaveMask : pc::pic::kMasterMask, irq & 7, true);
  std::optional<pc::InterruptHandler>& saved = driver.savedVector[irq];
  machine.SetVector(pc::IrqVector(irq), std::move(*saved));
  saved.reset();
}

bool IrqInUse(const UartDriver& driver, int irq) {
  for (const UartDriverPort& port : driver.ports)
    if (port.open && port.irq == irq) return true;
  return false;
}

// 115200 / rate to the nearest whole number, halves up, for a rate within 300..115200.
uint16_t DivisorFor(uint32_t rate) {
  rate = rate < 300 ? 300 : rate > kClockRate ? kClockRate : rate;
  return static_cast<uint16_t>((2 * kClockRate + rate) / (2 * rate));
}

uint8_t LineControlValue(int dataBits, char parity, int stopBits) {
  uint8_t value =
      dataBits >= 5 && dataBits <= 8 ? static_cast<uint8_t>(dataBits - 5) : kWordLengthBits;
  if (stopBits == 2) value |= kTwoStopBits;
  switch (UpperCase(parity)) {
    case 'E':
      return value | kParityEnable | kEvenParity;
    case 'O':
      return value | kParityEnable;
    case 'M':
      return value | kParityEnable | kStickParity;
    case 'S':
      return value | kParityEnable | kEvenParity | kStickParity;
    default:
      return value;
  }
}

void PurgeReceive(pc::Machine& machine, UartDriverPort& port) {
  port.receiveHead = port.receiveTail = 0;
  port.status = (port.status & ~(kReceiveFull | kReceiveDropped)) | kReceiveEmpty;
  ClearPendingConditions(machine, port);
}

void PurgeTransmit(pc::Machine& machine, UartDriverPort& port) {
  port.transmitHead = port.transmitTail = 0;
  port.status = (port.status & ~kTransmitFull) | kTransmitEmpty;
  Read(machine, port, kInterruptId);
  Read(machine, port, kModemStatus);
  Read(machine, port, kLineStatus);
}

// As much of `bytes` as the transmit ring has room for, stored as one byte after another
// would be (the head moves on, then the byte goes there), copied in at most two pieces;
// how many it took.
size_t QueueInRing(UartDriverPort& port, std::string_view bytes) {
  size_t size = port.transmitSize;
  size_t head = port.transmitHead;
  size_t room = port.status & kTransmitFull ? 0 : (port.transmitTail + size - head - 1) % size + 1;
  size_t taken = std::min(room, bytes.size());
  size_t first = std::min(taken, size - 1 - head);  // up to the ring's end
  std::memcpy(port.transmitRing.data() + head + 1, bytes.data(), first);
  std::memcpy(port.transmitRing.data(), bytes.data() + first, taken - first);
  port.transmitHead = static_cast<uint16_t>((head + taken) % size);
  if (taken > 0 && port.transmitHead == port.transmitTail) port.status |= kTransmitFull;
  return taken;
}

}  // namespace

// Beyond a bad or open port, Open also refuses what would leave the door hanging or
// writing outside its rings: an IRQ above 15, an empty ring, or no UART at the base
// (IER's upper bits always read 0; nothing there reads FFh).
bool UartOpen(UartDriver& driver, pc::Machine& machine, int port, uint16_t receiveSize,
              uint16_t transmitSize) {
  UartDriverPort* uart = PortOf(driver, port);
  if (uart == nullptr || uart->open || uart->irq > 15 || receiveSize == 0 || transmitSize == 0)
    return false;
  if (Read(machine, *uart, kInterruptEnable) == 0xFF) return false;
  machine.DisableInterrupts();
  uart->savedIer = Read(machine, *uart, kInterruptEnable);
  Write(machine, *uart, kInterruptEnable, kOpenInterrupts);
  ClearPendingConditions(machine, *uart);
  HookIrq(driver, machine, uart->irq);
  Write(machine, *uart, kModemControl, kOpenModemControl);
  uart->receiveSize = receiveSize;
  uart->transmitSize = transmitSize;
  uart->receiveRing.assign(receiveSize, 0);
  uart->transmitRing.assign(transmitSize, 0);
  uart->open = true;
  machine.EnableInterrupts();
  return true;
}

void UartSetLine(UartDriver& driver, pc::Machine& machine, int port, uint32_t rate, int dataBits,
                 char parity, int stopBits) {
  UartDriverPort* uart = OpenPortOf(driver, port);
  if (uart == nullptr) return;
  uint16_t divisor = DivisorFor(rate);
  machine.DisableInterrupts();
  Read(machine, *uart, kLineStatus);
  Read(machine, *uart, kData);
  Write(machine, *uart, kLineControl, LineControlValue(dataBits, parity, stopBits));
  Write(machine, *uart, kLineControl, Read(machine, *uart, kLineControl) | kDivisorLatchAccess);
  Write(machine, *uart, kDivisorLow, static_cast<uint8_t>(divisor));
  Write(machine, *uart, kDivisorHigh, static_cast<uint8_t>(divisor >> 8));
  Write(machine, *uart, kLineControl, Read(machine, *uart, kLineControl) & ~kDivisorLatchAccess);
  ClearPendingConditions(machine, *uart);
  Write(machine, *uart, kModemControl, kOpenModemControl);
  PurgeReceive(machine, *uart);
  PurgeTransmit(machine, *uart);
  EndOfInterrupt(machine, uart->irq);
  machine.EnableInterrupts();
}

// MCR stays as it is: DTR and RTS stay on after the door ends.
void UartClose(UartDriver& driver, pc::Machine& machine, int port) {
  UartDriverPort* uart = OpenPortOf(driver, port);
  if (uart == nullptr) return;
  machine.DisableInterrupts();
  Write(machine, *uart, kInterruptEnable, uart->savedIer);
  uart->open = false;
  if (!IrqInUse(driver, uart->irq)) UnhookIrq(driver, machine, uart->irq);
  ClearPendingConditions(machine, *uart);
  uart->receiveRing = std::vector<uint8_t>();
  uart->transmitRing = std::vector<uint8_t>();
  machine.EnableInterrupts();
}

void UartCloseAll(UartDriver& driver, pc::Machine& machine) {
  for (int port = 1; port <= 4; ++port) UartClose(driver, machine, port);
}

void UartTransmit(UartDriver& driver, pc::Machine& machine, int port, uint8_t c) {
  char byte = static_cast<char>(c);
  UartTransmitBlock(driver, machine, port, std::string_view(&byte, 1));
}

// A port that is not open takes nothing (the message of a failed open, say).
void UartTransmitBlock(UartDriver& driver, pc::Machine& machine, int port, std::string_view bytes) {
  UartDriverPort* uart = OpenPortOf(driver, port);
  if (uart == nullptr) return;
  while (!bytes.empty()) {
    // The handler makes room; every pass into the machine lets it run.
    while (uart->status & kTransmitFull) machine.EnableInterrupts();
    machine.DisableInterrupts();
    bytes.remove_prefix(QueueInRing(*uart, bytes));
    uart->status &= ~kTransmitEmpty;
    // With the holding register empty the transmit interrupt follows at once.
    Write(machine, *uart, kInterruptEnable,
          Read(machine, *uart, kInterruptEnable) | kHoldingEmptyInterrupt);
    machine.EnableInterrupts();
  }
}

uint8_t UartReceive(UartDriver& driver, pc::Machine& machine, int port) {
  UartDriverPort* uart = OpenPortOf(driver, port);
  if (uart == nullptr) return 0;
  machine.DisableInterrupts();
  uint8_t c = 0;
  if (!(uart->status & kReceiveEmpty)) {
    Advance(uart->receiveTail, uart->receiveSize);
    c = uart->receiveRing[uart->receiveTail];
    uart->status &= ~(kReceiveFull | kReceiveDropped);
    if (uart->receiveTail == uart->receiveHead) uart->status |= kReceiveEmpty;
  }
  machine.EnableInterrupts();
  return c;
}

bool UartReceiveWaiting(UartDriver& driver, int port) {
  UartDriverPort* uart = OpenPortOf(driver, port);
  return uart != nullptr && !(uart->status & kReceiveEmpty);
}

// Done once the handler has handed the last byte to the UART and switched the transmit
// interrupt off; no time limit. Each IER read is a pass into the machine, where the
// handler runs.
void UartDrain(UartDriver& driver, pc::Machine& machine, int port) {
  UartDriverPort* uart = OpenPortOf(driver, port);
  if (uart == nullptr) return;
  while ((Read(machine, *uart, kInterruptEnable) & kHoldingEmptyInterrupt) ||
         !(uart->status & kTransmitEmpty)) {
  }
}

void UartPurge(UartDriver& driver, pc::Machine& machine, int port, char which) {
  UartDriverPort* uart = OpenPortOf(driver, port);
  if (uart == nullptr) return;
  which = UpperCase(which);
  machine.DisableInterrupts();
  if (which == 'I' || which == 'B') PurgeReceive(machine, *uart);
  if (which == 'O' || which == 'B') PurgeTransmit(machine, *uart);
  machine.EnableInterrupts();
}

bool UartCtsOff(UartDriver& driver, pc::Machine& machine, int port) {
  UartDriverPort* uart = PortOf(driver, port);
  return uart != nullptr && !(Read(machine, *uart, kModemStatus) & kClearToSend);
}

bool UartCtsMayDrop(UartDriver& driver, pc::Machine& machine, int port) {
  UartDriverPort* uart = PortOf(driver, port);
  return uart != nullptr && machine.CtsMayDrop(uart->base);
}

bool UartHoldingRegisterBusy(UartDriver& driver, pc::Machine& machine, int port) {
  UartDriverPort* uart = PortOf(driver, port);
  return uart != nullptr && !(Read(machine, *uart, kLineStatus) & kHoldingEmpty);
}

// The three reads inline: the main program makes two of them a byte while a screen goes
// out.
bool UartWaitReadyToSend(UartDriver& driver, pc::Machine& machine, int port) {
  UartDriverPort* uart = PortOf(driver, port);
  if (uart == nullptr) return true;
  while (!(Read(machine, *uart, kModemStatus) & kClearToSend) ||
         !(Read(machine, *uart, kLineStatus) & kHoldingEmpty))
    if (!(Read(machine, *uart, kModemStatus) & kCarrierDetect)) return false;
  return true;
}

bool UartCarrierDetect(UartDriver& driver, pc::Machine& machine, int port) {
  UartDriverPort* uart = PortOf(driver, port);
  return uart != nullptr && (Read(machine, *uart, kModemStatus) & kCarrierDetect);
}

}  // namespace door
