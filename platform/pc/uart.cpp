#include "platform/pc/uart.h"

#include <optional>

namespace pc {

using namespace uart;

void Uart::Attach(host::Line* line) {
  if (line_ != nullptr) HandOver();
  line_ = line;
  modemLinesKnown_ = false;
  ctsMayDrop_ = line != nullptr && line->HasModemLines();
  MatchOutputEnable();
}

void Uart::LookAtLine() {
  if (!DataReady()) {
    if (std::optional<uint8_t> byte = line_->Receive()) {
      receiveBuffer_ = *byte;
      SetCondition(kReceivedDataInterrupt, true);
    }
  }
  RefreshModemLines();
}

void Uart::HandOver() {
  if (collectedCount_ == 0) return;
  line_->SendWhole(std::string_view(collected_.data(), collectedCount_));
  collectedCount_ = 0;
}

void Uart::ReceiveBreak() {
  if (line_ == nullptr) return;
  SetLineErrors(lineErrors_ | kBreak | (DataReady() ? kOverrun : 0));
  receiveBuffer_ = 0;
  SetCondition(kReceivedDataInterrupt, true);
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
  MatchOutputEnable();
  if (dtrChanged) line_->SetDataTerminalReady(value & kDataTerminalReady);
}

uint8_t Uart::ModemLines() const {
  uint8_t lines = kDataSetReady;  // the modem is on while a line is wired
  if (line_->ClearToSend()) lines |= kClearToSend;
  if (line_->CarrierDetect()) lines |= kCarrierDetect;
  return lines;
}

void Uart::LearnModemLines() {
  modemLinesKnown_ = true;
  SetModemStatus(ModemLines());
}

// Each line's change bit sits four bits below it.
void Uart::RefreshModemLines() {
  uint8_t lines = ModemLines();
  uint8_t changed = (lines ^ modemStatus_) & 0xF0;
  SetModemStatus(static_cast<uint8_t>(lines | (modemStatus_ & kModemLineChanges) | changed >> 4));
}

}  // namespace pc
