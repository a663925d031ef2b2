#include "door/comm/digi_port.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/state/door.h"
#include "door/state/port_back_end_states.h"
#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

using namespace pc::digi;

constexpr size_t kNameLimit = 8;

pc::Registers Call(Door& door, uint8_t function, uint8_t al = 0) {
  pc::Registers r = SerialRequest(door.backEnds->digi.port, function, al);
  door.pc.Interrupt(pc::kSerialInterrupt, r);
  return r;
}

std::string BoardName(uint8_t type) {
  switch (type) {
    case 1:
      return "COM/Xi";
    case 2:
      return "MC/Xi";
    case 3:
      return "PC/Xe";
    case 4:
      return "PC/Xi";
    case 5:
      return "PC/Xm";
    default:
      return std::to_string(type);
  }
}

// The driver's name, version and first board, as far as it answers.
std::string Identify(Door& door) {
  pc::Memory& memory = door.pc.memory();
  pc::Registers named = Call(door, kDescribe, kDescribeName);
  std::string name = memory.ReadText(pc::FarPointer{named.es, named.bx}, kNameLimit);

  std::string tail = " ";
  pc::Registers version = Call(door, kDescribe, kDescribeVersion);
  if (version.ah() != kUnknown) {
    name += " Version[" + std::to_string(version.bx) + "] : ";
    tail = std::to_string(version.ax);
  }

  std::string board;
  pc::Registers boardType = Call(door, kDescribe, kDescribeBoard);  // BX = 0: the first board
  if (boardType.ah() != kUnknown) board = BoardName(boardType.al());
  return name + board + tail;
}

bool Open(Door& door, uint8_t port) {
  door.backEnds->digi.port = static_cast<uint16_t>(port - 1);
  bool present = Call(door, kProbePort).ah() != kUnknown;
  Call(door, kPortOptions, 0);
  door.backEnds->digi.transmitReady = false;
  return present;
}

void Close(Door&, uint8_t) {}  // the board's port stays as it is

void SetRate(Door& door, uint32_t) {
  Call(door, kResetLine);  // the board keeps the rate it was set up with
}

// Every status call also says whether the board has room for a byte.
bool Carrier(Door& door) {
  pc::Registers r = Call(door, kStatus);
  door.backEnds->digi.transmitReady = (r.ax & kRoomToSend) != 0;
  return (r.ax & kCarrierDetect) != 0;
}

void Send(Door& door, uint8_t c) {
  while (!door.backEnds->digi.transmitReady)
    if (!Carrier(door)) return;
  door.backEnds->digi.transmitReady = (Call(door, kSend, c).ax & kRoomToSend) != 0;
}

// As Send: waits for room, giving up when the carrier goes; a board that took less than
// it was offered is full.
void BlockSend(Door& door, std::string_view bytes) {
  while (!bytes.empty()) {
    while (!door.backEnds->digi.transmitReady)
      if (!Carrier(door)) return;
    pc::FarPointer at;
    size_t staged = StageBlock(door, bytes, at);
    pc::Registers r = SerialRequest(door.backEnds->digi.port, kSendBlock);
    r.cx = static_cast<uint16_t>(staged);
    r.es = at.segment;
    r.di = at.offset;
    door.pc.Interrupt(pc::kSerialInterrupt, r);
    size_t taken = std::min<size_t>(r.ax, staged);
    door.backEnds->digi.transmitReady = taken == staged;
    bytes.remove_prefix(taken);
  }
}

bool ByteWaiting(Door& door) {
  return (Call(door, kStatus).ax & kDataReady) != 0;
}

uint8_t Receive(Door& door) {
  if (!ByteWaiting(door)) return 0;
  pc::Registers r = Call(door, kReceive);
  return (r.ax & kReceiveErrors) == 0 ? r.al() : 0;
}

void Drain(Door& door) {
  Call(door, kFlushOutput);
}

// The board's one call for its output: it drains.
void Purge(Door& door) {
  Call(door, kFlushOutput);
}

// On the local screen when the port would not open.
const std::string_view kFailureLines[] = {"DigiDriver was not initialized properly!"};

}  // namespace

const PortBackEnd kDigiPort{
    .controlWord = "DIGI",
    .driverName = "DigiBoard driver",
    .residentSetting = "digi",
    .reportsDriver = true,
    .failureLines = kFailureLines,
    .identify = Identify,
    .open = Open,
    .close = Close,
    .setRate = SetRate,
    .send = Send,
    .sendBlock = BlockSend,
    .byteWaiting = ByteWaiting,
    .receive = Receive,
    .carrier = Carrier,
    .drain = Drain,
    .purge = Purge,
};

}  // namespace door
