#include "platform/pc/uart.h"

#include <optional>
#include <utility>

namespace pc {

using namespace uart;

void Uart::Attach(host::Line* line) {
  if (line_ != nullptr) HandOver();
  line_ = line;
  modemLinesKnown_ = false;
}

uint8_t Uart::In(uint16_t port) {
  if (line_ == nullptr) return 0xFF;
  LearnModemLines();
  switch (port - base_) {
    case kData:
      if (LatchOpen()) return static_cast<uint8_t>(divisor_);
      SetCondition(kReceivedDataInterrupt, false);
      return receiveBuffer_;
    case kInterruptEnable:
      return LatchOpen() ? static_cast<uint8_t>(divisor_ >> 8) : interruptEnable_;
    case kInterruptId:
      return ReadInterruptId();
    case kLineControl:
      return lineControl_;
    case kModemControl:
      return modemControl_;
    case kLineStatus:
      return ReadLineStatus();
    case kModemStatus:
      return ReadModemStatus();
    default:
      return scratch_;
  }
}

void Uart::Out(uint16_t port, uint8_t value) {
  if (line_ == nullptr) return;
  LearnModemLines();
  switch (port - base_) {
    case kData:
      if (LatchOpen()) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        divisorWritten_ = true;
      } else {
        holding_ = value;  // a byte still waiting there is overwritten, as on the chip
        holdingFull_ = true;
        SetCondition(kHoldingEmptyInterrupt, false);
      }
      break;
    case kInterruptEnable:
      if (LatchOpen()) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | value << 8);
        divisorWritten_ = true;
      } else {
        WriteInterruptEnable(value);
      }
      break;
    case kInterruptId:
      // Only the FIFO's enable bit and trigger level are kept: the receiver stays one
      // byte deep, and they change what IIR reports.
      fifoControl_ = (value & kFifoEnable) ? value & (kFifoEnable | kTriggerLevel) : 0;
      break;
    case kLineControl:
      WriteLineControl(value);
      break;
    case kModemControl:
      WriteModemControl(value);
      break;
    case kScratch:
      scratch_ = value;
      break;
    default:
      break;  // LSR and MSR are read-only
  }
}

void Uart::Step() {
  if (shiftFull_) {
    shiftFull_ = false;
    Collect(shift_);
  } else if (holdingFull_) {
    shift_ = holding_;
    shiftFull_ = true;
    holdingFull_ = false;
    SetCondition(kHoldingEmptyInterrupt, true);
  }
  if (!(modemControl_ & kDataTerminalReady) || !LookDue()) return;
  if (!DataReady()) {
    if (std::optional<uint8_t> byte = line_->Receive()) {
      receiveBuffer_ = *byte;
      SetCondition(kReceivedDataInterrupt, true);
    }
  }
  RefreshModemLines();
}

void Uart::Collect(uint8_t byte) {
  collected_[collectedCount_++] = static_cast<char>(byte);
  ++sentSinceLook_;
  if (collectedCount_ == collected_.size() || !holdingFull_) HandOver();
}

void Uart::HandOver() {
  if (collectedCount_ == 0) return;
  line_->SendWhole(std::string_view(collected_.data(), collectedCount_));
  collectedCount_ = 0;
}

bool Uart::LookDue() {
  if ((holdingFull_ || shiftFull_) && sentSinceLook_ < kBytesPerLook) return false;
  sentSinceLook_ = 0;
  return true;
}

void Uart::ReceiveBreak() {
  if (line_ == nullptr) return;
  SetLineErrors(lineErrors_ | kBreak | (DataReady() ? kOverrun : 0));
  receiveBuffer_ = 0;
  SetCondition(kReceivedDataInterrupt, true);
}

// The highest priority enabled condition, as IIR names it.
uint8_t Uart::PendingInterrupt() const {
  uint8_t enabled = EnabledConditions();
  if (enabled & kLineStatusInterrupt) return kLineStatusPending;
  if (enabled & kReceivedDataInterrupt) return kReceivedDataPending;
  if (enabled & kHoldingEmptyInterrupt) return kHoldingEmptyPending;
  if (enabled & kModemStatusInterrupt) return kModemStatusPending;
  return kNonePending;
}

uint8_t Uart::ReadInterruptId() {
  uint8_t id = PendingInterrupt();
  if (id == kHoldingEmptyPending)
    SetCondition(kHoldingEmptyInterrupt, false);  // naming it clears it
  if (fifoControl_ & kFifoEnable) {
    // A 16550 with its FIFO on says so in bits 6-7. With a trigger level above one byte
    // our one-byte receiver is always below it: its data is reported as a time-out.
    if (id == kReceivedDataPending && (fifoControl_ & kTriggerLevel)) id = kReceiveTimeOutPending;
    id |= kFifoEnabledBits;
  }
  return id;
}

uint8_t Uart::ReadLineStatus() {
  uint8_t status = lineErrors_;
  if (DataReady()) status |= kDataReady;
  if (!holdingFull_) status |= kHoldingEmpty;
  if (!holdingFull_ && !shiftFull_) status |= kTransmitterEmpty;
  SetLineErrors(0);
  return status;
}

uint8_t Uart::ReadModemStatus() {
  if (LookDue()) RefreshModemLines();
  uint8_t status = modemStatus_;
  SetModemStatus(modemStatus_ & ~kModemLineChanges);
  return status;
}

void Uart::WriteInterruptEnable(uint8_t value) {
  interruptEnable_ = value & 0x0F;
  // Enabling it while the holding register is empty raises the interrupt at once.
  if ((value & kHoldingEmptyInterrupt) && !holdingFull_) SetCondition(kHoldingEmptyInterrupt, true);
}

void Uart::WriteLineControl(uint8_t value) {
  bool latchClosing = LatchOpen() && !(value & kDivisorLatchAccess);
  lineControl_ = value;
  // The new rate takes effect once the whole divisor is written and the latch closed.
  if (latchClosing && divisorWritten_) {
    divisorWritten_ = false;
    if (divisor_ != 0) line_->SetRate(kClockRate / divisor_);
  }
}

void Uart::WriteModemControl(uint8_t value) {
  // RTS is kept in the register only: the host line has no RTS wire. Loopback (bit 4)
  // reads back but is not modelled.
  bool dtrChanged = (value ^ modemControl_) & kDataTerminalReady;
  modemControl_ = value & kModemControlBits;
  if (dtrChanged) line_->SetDataTerminalReady(value & kDataTerminalReady);
}

uint8_t Uart::ModemLines() const {
  uint8_t lines = kDataSetReady;  // the modem is on while a line is wired
  if (line_->ClearToSend()) lines |= kClearToSend;
  if (line_->CarrierDetect()) lines |= kCarrierDetect;
  return lines;
}

void Uart::LearnModemLines() {
  if (!std::exchange(modemLinesKnown_, true)) SetModemStatus(ModemLines());
}

// Each line's change bit sits four bits below it.
void Uart::RefreshModemLines() {
  uint8_t lines = ModemLines();
  uint8_t changed = (lines ^ modemStatus_) & 0xF0;
  SetModemStatus(static_cast<uint8_t>(lines | (modemStatus_ & kModemLineChanges) | changed >> 4));
}

}  // namespace pc
