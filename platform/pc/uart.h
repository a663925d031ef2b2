// An 8250/16450 UART at a base address: the registers a PC program sees and the
// interrupt wire to the PIC. The host line behind it is its wire to the modem; with
// nothing wired the UART is absent and reads as FFh.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/host/line.h"
#include "platform/pc/io_map.h"

namespace pc {

class Uart {
 public:
  Uart(uint16_t base, int irq) : base_(base), irq_(irq) {}

  uint16_t base() const { return base_; }
  // The program has reached the chip since its line was attached.
  bool InUse() const { return modemLinesKnown_; }
  int irq() const { return irq_; }

  void Attach(host::Line* line);
  uint8_t In(uint16_t port) { return Reach() ? Read(static_cast<uint16_t>(port - base_)) : 0xFF; }
  void Out(uint16_t port, uint8_t value) {
    if (Reach()) Write(static_cast<uint16_t>(port - base_), value);
  }
  // The program touches the chip: its modem lines are learnt the first time. False when
  // nothing is wired, so nothing answers.
  bool Reach() {
    if (modemLinesKnown_) return true;
    if (line_ == nullptr) return false;
    LearnModemLines();
    return true;
  }
  // A register of a chip in use (Reach was true), by its offset from the base.
  uint8_t Read(uint16_t offset);
  void Write(uint16_t offset, uint8_t value);

  // A moment of the UART's time: the transmitter moves one byte on (the holding
  // register to the shift register, or the shift register to the line), and while DTR
  // is on the receiver takes a byte from the line into an empty RBR and the modem lines
  // are looked at. A modem talks only while DTR is on; this also leaves the line alone
  // while a program reaches it through the FOSSIL driver instead.
  void Tick();
  // Hands what the transmitter has sent so far to the line. The bytes are collected and
  // handed on when a block is full or the machine flushes its lines, the moments a line
  // writes to its host anyway: a transmitter running dry between a program's blocks then
  // does not make the line ask its host about input after every block.
  void HandOver();
  // A break on the line, for a host line that reports one: a zero byte with the break
  // bit in LSR (and the overrun bit if RBR was still full).
  void ReceiveBreak();
  // The IRQ wire: an enabled interrupt is pending and OUT2 lets it onto the bus, as on
  // a PC.
  bool InterruptOutput() const { return (outputEnable_ & conditions_) != 0; }
  // Nothing to move: with the wire down too, a Tick would change nothing until the
  // program touches the registers.
  bool NothingToMove() const {
    return line_ == nullptr ||
           (!(modemControl_ & uart::kDataTerminalReady) && !holdingFull_ && !shiftFull_);
  }

 private:
  void Collect(uint8_t byte);
  void LookAtLine();  // takes a byte into an empty RBR and looks at the modem lines
  // Whether the line is to be asked about input and the modem lines now. While the
  // transmitter is busy, once every kBytesPerLook bytes: asking at every byte would cost
  // far more than the byte. While it is idle, every time: the line then asks its host
  // only once an idle call or a millisecond, as for a FOSSIL's status.
  bool LookDue();
  // The conditions that are both present and enabled, as their IER bits.
  uint8_t EnabledConditions() const { return interruptEnable_ & conditions_; }
  // The IER bits that reach the wire: all of them while a line is wired and OUT2 is on,
  // none otherwise. Worked out again only when IER, MCR or the line change.
  void MatchOutputEnable() {
    outputEnable_ = line_ != nullptr && (modemControl_ & uart::kOut2) ? interruptEnable_ : 0;
  }
  bool DataReady() const { return conditions_ & uart::kReceivedDataInterrupt; }
  void SetCondition(uint8_t condition, bool present) {
    conditions_ = present ? conditions_ | condition : conditions_ & ~condition;
  }
  void SetLineErrors(uint8_t errors) {
    lineErrors_ = errors;
    SetCondition(uart::kLineStatusInterrupt, errors != 0);
  }
  void SetModemStatus(uint8_t status) {
    modemStatus_ = status;
    SetCondition(uart::kModemStatusInterrupt, (status & uart::kModemLineChanges) != 0);
  }
  uint8_t PendingInterrupt() const;
  uint8_t ReadInterruptId();
  uint8_t ReadLineStatus();
  uint8_t ReadModemStatus();
  void WriteInterruptEnable(uint8_t value);
  void WriteLineControl(uint8_t value);
  void WriteModemControl(uint8_t value);
  void LearnModemLines();  // the starting point of the change bits, at the first touch
  void RefreshModemLines();
  uint8_t ModemLines() const;
  bool LatchOpen() const { return (lineControl_ & uart::kDivisorLatchAccess) != 0; }

  uint16_t base_;
  int irq_;
  host::Line* line_ = nullptr;

  uint8_t receiveBuffer_ = 0;
  // The interrupt conditions present, as their IER bits, kept in step with what they
  // stand for: data in RBR, the holding register emptied and not yet named in IIR, line
  // errors in LSR, modem line changes in MSR.
  uint8_t conditions_ = 0;
  static constexpr size_t kBlockSize = 1024;
  static constexpr uint32_t kBytesPerLook = 1024;

  uint8_t holding_ = 0, shift_ = 0;
  bool holdingFull_ = false, shiftFull_ = false;
  std::array<char, kBlockSize> collected_;  // sent, not yet handed to the line
  size_t collectedCount_ = 0;
  uint32_t sentSinceLook_ = 0;
  uint8_t lineErrors_ = 0;   // LSR bits 1-4, cleared by reading LSR; set through SetLineErrors
  uint8_t modemStatus_ = 0;  // MSR: lines in bits 4-7, their changes in bits 0-3; set
                             // through SetModemStatus
  // The line is a serial device's: MSR shows its CTS as it is at every read, and each
  // byte sent goes to the line at once, so that what the modem takes is what CTS answers.
  bool ctsMayDrop_ = false;
  // The line's modem lines are first asked when the program touches the chip: asking
  // takes a device into use, and a port the program never opens is left alone. Only
  // ever set while a line is attached.
  bool modemLinesKnown_ = false;
  uint8_t interruptEnable_ = 0, lineControl_ = 0, modemControl_ = 0, scratch_ = 0;
  uint8_t outputEnable_ = 0;  // see MatchOutputEnable
  uint8_t fifoControl_ = 0;   // FIFO enable and trigger level, as an earlier program left it
  uint16_t divisor_ = 0;
  bool divisorWritten_ = false;
};

// What the chip does at every byte is done inline.

// Quiet (nothing to move, DTR off) is the usual state behind a FOSSIL: no work.
inline void Uart::Tick() {
  if (line_ == nullptr) return;
  if (shiftFull_) {
    shiftFull_ = false;
    Collect(shift_);
  } else if (holdingFull_) {
    shift_ = holding_;
    shiftFull_ = true;
    holdingFull_ = false;
    SetCondition(uart::kHoldingEmptyInterrupt, true);
  }
  if ((modemControl_ & uart::kDataTerminalReady) && LookDue()) LookAtLine();
}

inline void Uart::Collect(uint8_t byte) {
  collected_[collectedCount_++] = static_cast<char>(byte);
  ++sentSinceLook_;
  if (collectedCount_ == collected_.size() || ctsMayDrop_) HandOver();
}

[[gnu::always_inline]] inline uint8_t Uart::Read(uint16_t offset) {
  switch (offset) {
    case uart::kData:
      if (LatchOpen()) return static_cast<uint8_t>(divisor_);
      SetCondition(uart::kReceivedDataInterrupt, false);
      return receiveBuffer_;
    case uart::kInterruptEnable:
      return LatchOpen() ? static_cast<uint8_t>(divisor_ >> 8) : interruptEnable_;
    case uart::kInterruptId:
      return ReadInterruptId();
    case uart::kLineControl:
      return lineControl_;
    case uart::kModemControl:
      return modemControl_;
    case uart::kLineStatus:
      return ReadLineStatus();
    case uart::kModemStatus:
      return ReadModemStatus();
    default:
      return scratch_;
  }
}

[[gnu::always_inline]] inline void Uart::Write(uint16_t offset, uint8_t value) {
  switch (offset) {
    case uart::kData:
      if (LatchOpen()) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        divisorWritten_ = true;
      } else {
        holding_ = value;  // a byte still waiting there is overwritten, as on the chip
        holdingFull_ = true;
        SetCondition(uart::kHoldingEmptyInterrupt, false);
      }
      break;
    case uart::kInterruptEnable:
      if (LatchOpen()) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | value << 8);
        divisorWritten_ = true;
      } else {
        WriteInterruptEnable(value);
      }
      break;
    case uart::kInterruptId:
      // Only the FIFO's enable bit and trigger level are kept: the receiver stays one
      // byte deep, and they change what IIR reports.
      fifoControl_ =
          (value & uart::kFifoEnable) ? value & (uart::kFifoEnable | uart::kTriggerLevel) : 0;
      break;
    case uart::kLineControl:
      WriteLineControl(value);
      break;
    case uart::kModemControl:
      WriteModemControl(value);
      break;
    case uart::kScratch:
      scratch_ = value;
      break;
    default:
      break;  // LSR and MSR are read-only
  }
}

inline bool Uart::LookDue() {
  if ((holdingFull_ || shiftFull_) && sentSinceLook_ < kBytesPerLook) return false;
  sentSinceLook_ = 0;
  return true;
}

// The highest priority of the enabled conditions `enabled` (IER bits), as IIR names it.
constexpr uint8_t HighestPending(uint8_t enabled) {
  if (enabled & uart::kLineStatusInterrupt) return uart::kLineStatusPending;
  if (enabled & uart::kReceivedDataInterrupt) return uart::kReceivedDataPending;
  if (enabled & uart::kHoldingEmptyInterrupt) return uart::kHoldingEmptyPending;
  if (enabled & uart::kModemStatusInterrupt) return uart::kModemStatusPending;
  return uart::kNonePending;
}

// IIR is read twice a byte by an interrupt-driven driver: looked up, for the sixteen
// combinations of the four conditions.
inline constexpr std::array<uint8_t, 16> kHighestPending = [] {
  std::array<uint8_t, 16> ids{};
  for (uint8_t enabled = 0; enabled < ids.size(); ++enabled) ids[enabled] = HighestPending(enabled);
  return ids;
}();

inline uint8_t Uart::PendingInterrupt() const {
  return kHighestPending[EnabledConditions()];
}

inline uint8_t Uart::ReadInterruptId() {
  uint8_t id = PendingInterrupt();
  if (id == uart::kHoldingEmptyPending)
    SetCondition(uart::kHoldingEmptyInterrupt, false);  // naming it clears it
  if (fifoControl_ & uart::kFifoEnable) {
    // A 16550 with its FIFO on says so in bits 6-7. With a trigger level above one byte
    // our one-byte receiver is always below it: its data is reported as a time-out.
    if (id == uart::kReceivedDataPending && (fifoControl_ & uart::kTriggerLevel))
      id = uart::kReceiveTimeOutPending;
    id |= uart::kFifoEnabledBits;
  }
  return id;
}

inline uint8_t Uart::ReadLineStatus() {
  uint8_t status = lineErrors_;
  if (DataReady()) status |= uart::kDataReady;
  if (!holdingFull_) status |= uart::kHoldingEmpty;
  if (!holdingFull_ && !shiftFull_) status |= uart::kTransmitterEmpty;
  SetLineErrors(0);
  return status;
}

inline uint8_t Uart::ReadModemStatus() {
  if (ctsMayDrop_ || LookDue()) RefreshModemLines();
  uint8_t status = modemStatus_;
  SetModemStatus(modemStatus_ & ~uart::kModemLineChanges);
  return status;
}

inline void Uart::WriteInterruptEnable(uint8_t value) {
  interruptEnable_ = value & 0x0F;
  MatchOutputEnable();
  // Enabling it while the holding register is empty raises the interrupt at once.
  if ((value & uart::kHoldingEmptyInterrupt) && !holdingFull_)
    SetCondition(uart::kHoldingEmptyInterrupt, true);
}

}  // namespace pc
