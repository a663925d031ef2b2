#include "platform/pc/fossil_driver.h"

#include "platform/pc/machine.h"

namespace pc {

namespace {

// Status word of functions 01h-03h: AH line status, AL modem status.
constexpr uint16_t kDataReady = 0x0100;
constexpr uint16_t kTransmitEmpty = 0x6000;  // holding register and shift register empty
constexpr uint16_t kAlwaysSet = 0x0008;
constexpr uint16_t kCarrierDetect = 0x0080;

// The rate codes of function 00h, bits 7-5 of AL.
uint32_t RateOfCode(int code) {
  constexpr uint32_t kRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
  return kRates[code & 7];
}

}  // namespace

host::Line* FossilDriver::LineFor(uint16_t port) {
  return port < 4 ? machine_.LineOf(port + 1) : nullptr;
}

uint16_t FossilDriver::Status(host::Line& line) {
  uint16_t status = kAlwaysSet;
  if (line.ReceiveReady()) status |= kDataReady;
  if (line.OutputPending() == 0) status |= kTransmitEmpty;
  if (line.CarrierDetect()) status |= kCarrierDetect;
  return status;
}

void FossilDriver::Interrupt14(Registers& r) {
  host::Line* line = LineFor(r.dx);
  if (line == nullptr) {
    r.ax = 0;  // no such port: nothing answers as a FOSSIL would
    return;
  }
  switch (r.ah()) {
    case 0x00:
      line->SetRate(RateOfCode(r.al() >> 5));
      r.ax = Status(*line);
      break;
    case 0x01:
      line->Send(r.al());
      r.ax = Status(*line) & 0xFF00;
      break;
    case 0x02:
      while (!line->ReceiveReady()) machine_.Idle();
      r.ax = *line->Receive();
      break;
    case 0x03:
      r.ax = Status(*line);
      break;
    case 0x04:
      line->SetDataTerminalReady(true);
      r.ax = kInitialised;
      break;
    case 0x05:
      break;
    case 0x08:
      line->Flush();
      break;
    case 0x09:
      line->DiscardOutput();
      break;
    case 0x0A:
      line->DiscardInput();
      break;
    default:
      break;
  }
}

}  // namespace pc
