#include "platform/pc/fossil_driver.h"

#include <algorithm>
#include <array>

#include "platform/pc/machine.h"
#include "platform/pc/modem_flow.h"

namespace pc {

using namespace fossil;

namespace {

constexpr char kDefaultIdentification[] = "Quillmere FOSSIL driver, revision 5";

// What the driver says of its buffers in function 1Bh.
constexpr uint16_t kBufferSize = 4096;
// 9600 bits per second, 8 data bits, no parity, 1 stop bit: the line before any 00h.
constexpr uint8_t kStartLineParameters = 0xE3;

// The rate codes of function 00h, bits 7-5 of AL.
uint32_t RateOfCode(int code) {
  constexpr uint32_t kRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
  return kRates[code & 7];
}

void AppendWord(std::string& record, uint16_t value) {
  record += static_cast<char>(value & 0xFF);
  record += static_cast<char>(value >> 8);
}

}  // namespace

FossilDriver::FossilDriver(Machine& machine)
    : machine_(machine), identification_(machine.memory().Allocate(kIdentificationLimit + 1)) {
  lineParameters_.fill(kStartLineParameters);
  lastStatus_.fill(kAlwaysSet);
  SetIdentification(kDefaultIdentification);
}

void FossilDriver::SetIdentification(const std::string& text) {
  std::string stored = text.substr(0, kIdentificationLimit);
  stored += '\0';
  machine_.memory().WriteBytes(identification_, stored);
}

host::Line* FossilDriver::LineFor(uint16_t port) {
  return port < 4 ? machine_.LineOf(port + 1) : nullptr;
}

uint16_t FossilDriver::Status(uint16_t port, host::Line& line) {
  host::Line::Status found = line.ReadStatus();
  uint16_t status = kAlwaysSet;
  if (found.receiveReady) status |= kDataReady;
  if (!found.outputQueued) status |= kTransmitEmpty;
  if (found.carrierDetect) status |= kCarrierDetect;
  lastStatus_[port] = status;
  return status;
}

// Function 01h's answer: the input and carrier bits as the last status found them. A
// program sending a screen asks 03h between its bytes anyway; asking the host line at
// every byte as well would cost more than the byte.
uint16_t FossilDriver::StatusAfterSending(uint16_t port, host::Line& line) const {
  uint16_t status = lastStatus_[port] & ~kTransmitEmpty;
  if (line.OutputPending() == 0) status |= kTransmitEmpty;
  return status;
}

// Function 1Bh: the information record, cut to the CX bytes the caller has room for.
void FossilDriver::FillInfo(Registers& r, host::Line* line) {
  uint16_t inputFree = kBufferSize;
  uint16_t outputFree = kBufferSize;
  if (line != nullptr) {
    if (line->ReceiveReady()) --inputFree;  // the line tells only that something waits
    outputFree -= static_cast<uint16_t>(std::min<size_t>(line->OutputPending(), kBufferSize));
  }
  std::string record;
  AppendWord(record, kInfoSize);
  record += static_cast<char>(kFossilLevel);
  record += static_cast<char>(kRevision);
  AppendWord(record, identification_.offset);
  AppendWord(record, identification_.segment);
  AppendWord(record, kBufferSize);
  AppendWord(record, inputFree);
  AppendWord(record, kBufferSize);
  AppendWord(record, outputFree);
  record += static_cast<char>(VideoBios::kColumns);
  record += static_cast<char>(VideoBios::kRows);
  record += static_cast<char>(lineParameters_[r.dx]);
  record.resize(std::min<size_t>(record.size(), r.cx));
  machine_.memory().WriteBytes(FarPointer{r.es, r.di}, record);
  r.ax = static_cast<uint16_t>(record.size());
}

void FossilDriver::Interrupt14(Registers& r) {
  const uint16_t port = r.dx;
  const uint8_t function = r.ah();
  host::Line* line = LineFor(port);
  if (line == nullptr || function == kDriverInfo) {
    // About the driver: answered for a port without a line too, but not for a fifth.
    if (port < 4 && function == kDriverInfo)
      FillInfo(r, line);
    else
      r.ax = 0;  // no such port or no line: nothing answers as a FOSSIL would
    return;
  }
  const uint8_t previous = lastFunction_[port];
  lastFunction_[port] = function;
  // The two calls of every byte of a screen come first.
  if (function == kTransmit) {
    // As a driver's hardware flow control does, the byte waits while a modem drops CTS;
    // one whose carrier went meanwhile is never sent.
    while (line->OutputHeld() && line->CarrierDetect()) machine_.Idle();
    if (!line->OutputHeld()) line->Send(r.al());
    r.ax = StatusAfterSending(port, *line);
    return;
  }
  if (function == kTransmitBlock) {
    TransmitBlock(r, *line);
    return;
  }
  // A real FOSSIL sends in the background. Ours queues on the host line, so the queue
  // goes out as soon as the program polls twice without sending: it is waiting for the
  // caller, who must first see what was sent (the echo of a key, a prompt).
  if (function == kStatus) {
    if (previous == kStatus && line->OutputPending() > 0) line->Flush();
    r.ax = Status(port, *line);
    return;
  }
  OtherFunction(r, *line);
}

// Function 19h: the line queues without limit, so every byte is taken, straight from
// the program's buffer.
void FossilDriver::TransmitBlock(Registers& r, host::Line& line) {
  if (line.HasModemLines()) {
    r.ax = SendWhileClearToSend(machine_.memory(), FarPointer{r.es, r.di}, r.cx, line);
    return;
  }
  machine_.memory().ReadPieces(FarPointer{r.es, r.di}, r.cx,
                               [&line](std::string_view piece) { line.SendWhole(piece); });
  r.ax = r.cx;
}

void FossilDriver::OtherFunction(Registers& r, host::Line& line) {
  switch (r.ah()) {
    case kSetRate:
      lineParameters_[r.dx] = r.al();
      line.SetRate(RateOfCode(r.al() >> kRateCodeShift));
      r.ax = Status(r.dx, line);
      break;
    case kReceive:
      // Waits for a byte, but not for one that can no longer come.
      while (!line.ReceiveReady() && line.CarrierDetect()) machine_.Idle();
      r.ax = line.Receive().value_or(0);
      break;
    case kInitialise:
      line.SetDataTerminalReady(true);
      r.ax = kInitialised;
      r.bx = static_cast<uint16_t>((kFossilLevel << 8) | kDriverInfo);  // highest function
      break;
    case kDeinitialise:
      break;  // DTR is left as it is
    case kFlushOutput:
      line.Flush();
      break;
    case kPurgeOutput:
      line.DiscardOutput();
      break;
    case kPurgeInput:
      line.DiscardInput();
      break;
    default:
      break;
  }
}

}  // namespace pc
