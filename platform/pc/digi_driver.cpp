#include "platform/pc/digi_driver.h"

#include <algorithm>

#include "platform/pc/machine.h"
#include "platform/pc/modem_flow.h"

namespace pc {

using namespace digi;

namespace {

constexpr char kDefaultName[] = "QDIGI";
constexpr DigiDriver::Version kDefaultVersion{312, 17};  // version 3.12, build 17
constexpr uint8_t kDefaultBoardType = 3;                 // PC/Xe

}  // namespace

DigiDriver::DigiDriver(Machine& machine)
    : machine_(machine),
      name_(machine.memory().Allocate(kNameLimit + 1)),
      version_(kDefaultVersion),
      boardType_(kDefaultBoardType) {
  SetName(kDefaultName);
}

void DigiDriver::SetName(const std::string& name) {
  std::string stored = name.substr(0, kNameLimit);
  stored += '\0';
  machine_.memory().WriteBytes(name_, stored);
}

host::Line* DigiDriver::LineFor(uint16_t port) {
  return port < 4 ? machine_.LineOf(port + 1) : nullptr;
}

// The board sends on its own: once its buffer is full it hands the bytes to the host.
bool DigiDriver::RoomToSend(host::Line& line) {
  if (line.OutputHeld()) return false;  // a modem dropping CTS holds the board's output
  if (line.OutputPending() >= kTransmitBufferSize) line.Flush();
  return line.OutputPending() < kTransmitBufferSize;
}

// As much of the block as the board's buffer has room for.
void DigiDriver::SendBlock(Registers& r, host::Line& line) {
  size_t room = RoomToSend(line) ? kTransmitBufferSize - line.OutputPending() : 0;
  size_t taken = std::min<size_t>(room, r.cx);
  if (line.HasModemLines()) {
    r.ax = SendWhileClearToSend(machine_.memory(), FarPointer{r.es, r.di}, taken, line);
    return;
  }
  machine_.memory().ReadPieces(FarPointer{r.es, r.di}, taken,
                               [&line](std::string_view piece) { line.SendWhole(piece); });
  r.ax = static_cast<uint16_t>(taken);
}

// The board's full buffer goes to the host first, so the rest tells of the line as the
// hand-over left it; input, output and carrier in one question of the line.
uint16_t DigiDriver::Status(host::Line& line) {
  uint16_t status = RoomToSend(line) ? kRoomToSend : 0;
  host::Line::Status found = line.ReadStatus();
  if (found.receiveReady) status |= kDataReady;
  if (!found.outputQueued) status |= kTransmitEmpty;
  if (line.ClearToSend()) status |= kClearToSend;
  if (found.carrierDetect) status |= kCarrierDetect;
  return status;
}

// Function 06h: AL=FFh the name at ES:BX, AL=01h the version, AL=02h (BX=0) the board.
void DigiDriver::Describe(Registers& r) {
  switch (r.al()) {
    case kDescribeName:
      r.es = name_.segment;
      r.bx = name_.offset;
      r.SetAh(0);
      return;
    case kDescribeVersion:
      if (!version_) break;
      r.bx = version_->number;
      r.ax = version_->build;
      return;
    case kDescribeBoard:
      if (!boardType_ || r.bx != 0) break;
      r.ax = *boardType_;
      return;
    default:
      break;
  }
  r.SetAh(kUnknown);
}

void DigiDriver::Interrupt14(Registers& r) {
  if (r.ah() == kDescribe) {
    Describe(r);  // about the driver, whatever the port
    return;
  }
  host::Line* line = LineFor(r.dx);
  if (line == nullptr) {
    r.ax = kUnknown << 8;
    return;
  }
  switch (r.ah()) {
    case kSend:
      line->Send(r.al());
      r.ax = RoomToSend(*line) ? kRoomToSend : 0;
      break;
    case kSendBlock:
      SendBlock(r, *line);
      break;
    case kReceive:
      if (auto byte = line->Receive())
        r.ax = *byte;
      else
        r.ax = kTimeOut;
      break;
    case kStatus:
      r.ax = Status(*line);
      break;
    case kResetLine:
      line->DiscardOutput();
      r.ax = 0;
      break;
    case kProbePort:
    case kPortOptions:
      r.ax = 0;  // the port is there; F4h changes nothing on our board
      break;
    case kFlushOutput:
      line->Flush();
      r.ax = 0;
      break;
    default:
      r.SetAh(kUnknown);
      break;
  }
}

}  // namespace pc
