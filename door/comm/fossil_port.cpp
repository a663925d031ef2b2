#include "door/comm/fossil_port.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/state/door.h"
#include "door/state/port_back_end_states.h"
#include "door/text/text.h"
#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

using namespace pc::fossil;

constexpr size_t kIdentificationLimit = 62;
// BX and CX of kSetRate: a BNU FOSSIL takes the rates above 38400 this way.
constexpr uint16_t kBnuHighRate = 0x69DC;

pc::Registers Call(Door& door, uint8_t function, uint8_t al = 0) {
  pc::Registers r = SerialRequest(door.backEnds->fossil.port, function, al);
  door.pc.Interrupt(pc::kSerialInterrupt, r);
  return r;
}

// AL of kSetRate: the rate code in bits 7-5, and 8 data bits, no parity, 1 stop bit.
struct RateRow {
  uint32_t low, high;
  uint8_t standard, bnu;
  bool bnuHighRate;  // a BNU FOSSIL gets BX = CX = kBnuHighRate with this row
};

// The rows are tried from the top: in the standard table 57600 gets the 300 code and
// anything above 76800 the 1200 code, as the system always sent them.
const RateRow& RateRowFor(uint32_t rate) {
  // clang-format off
  static constexpr RateRow kRows[] = {
      {76801, UINT32_MAX, 0x83, 0x83, true},
      {57601, 76800,      0x63, 0x83, true},
      {38401, 57600,      0x43, 0x63, true},
      {300,   300,        0x43, 0x43, false},
      {600,   600,        0x63, 0x63, false},
      {1200,  1200,       0x83, 0x83, false},
      {2400,  2400,       0xA3, 0xA3, false},
      {4800,  4800,       0xC3, 0xC3, false},
      {9600,  9600,       0xE3, 0xE3, false},
      {9601,  19200,      0x03, 0x03, false},
      {19201, 38400,      0x23, 0x23, false},
  };
  // clang-format on
  static constexpr RateRow kAnyOtherRate{0, UINT32_MAX, 0x03, 0x03, false};
  for (const RateRow& row : kRows)
    if (rate >= row.low && rate <= row.high) return row;
  return kAnyOtherRate;
}

// Function 1Bh into the back-end's record; the text its far pointer names.
std::string Identify(Door& door) {
  FossilPortState& fossil = door.backEnds->fossil;
  pc::Memory& memory = door.pc.memory();
  if (!fossil.info) fossil.info = memory.Allocate(kInfoSize);
  pc::Registers r = SerialRequest(fossil.port, kDriverInfo);
  r.cx = kInfoSize;
  r.es = fossil.info->segment;
  r.di = fossil.info->offset;
  door.pc.Interrupt(pc::kSerialInterrupt, r);
  pc::FarPointer text = memory.ReadFarPointer(pc::Advance(*fossil.info, kInfoIdentificationAt));
  std::string identification = memory.ReadText(text, kIdentificationLimit);
  fossil.bnu = UpperCaseText(identification).find("BNU") != std::string::npos;
  return identification;
}

bool Open(Door& door, uint8_t port) {
  door.backEnds->fossil.port = static_cast<uint16_t>(port - 1);
  if (door.config.control.extendedFossil) {
    // The driver stays as the BBS left it; only what it still holds is thrown away.
    Call(door, kPurgeOutput);
    Call(door, kPurgeInput);
    return true;
  }
  Call(door, kDeinitialise);
  return Call(door, kInitialise).ax == kInitialised;
}

void Close(Door& door, uint8_t) {
  Call(door, kDeinitialise);
}

void SetRate(Door& door, uint32_t rate) {
  if (door.config.control.extendedFossil) return;
  const RateRow& row = RateRowFor(rate);
  bool bnu = door.backEnds->fossil.bnu;
  pc::Registers r =
      SerialRequest(door.backEnds->fossil.port, kSetRate, bnu ? row.bnu : row.standard);
  if (bnu && row.bnuHighRate) r.bx = r.cx = kBnuHighRate;
  door.pc.Interrupt(pc::kSerialInterrupt, r);
}

void Send(Door& door, uint8_t c) {
  Call(door, kTransmit, c);  // the driver waits for room itself
}

// Function 19h takes what the driver has room for; one that takes nothing is full, and
// the waiting 01h sends the next byte.
void BlockSend(Door& door, std::string_view bytes) {
  while (!bytes.empty()) {
    pc::FarPointer at;
    size_t staged = StageBlock(door, bytes, at);
    pc::Registers r = SerialRequest(door.backEnds->fossil.port, kTransmitBlock);
    r.cx = static_cast<uint16_t>(staged);
    r.es = at.segment;
    r.di = at.offset;
    door.pc.Interrupt(pc::kSerialInterrupt, r);
    size_t taken = std::min<size_t>(r.ax, staged);
    if (taken == 0) {
      Send(door, static_cast<uint8_t>(bytes[0]));
      taken = 1;
    }
    bytes.remove_prefix(taken);
  }
}

bool ByteWaiting(Door& door) {
  return (Call(door, kStatus).ax & kDataReady) != 0;
}

uint8_t Receive(Door& door) {
  return ByteWaiting(door) ? Call(door, kReceive).al() : 0;
}

bool Carrier(Door& door) {
  return (Call(door, kStatus).ax & kCarrierDetect) != 0;
}

void Drain(Door& door) {
  Call(door, kFlushOutput);
}

void Purge(Door& door) {
  Call(door, kPurgeOutput);
}

// On the local screen when the port would not open.
const std::string_view kFailureLines[] = {
    "Fossil was not initialized properly! You should change to INTERNAL",
    "communications routines.",
};

}  // namespace

const PortBackEnd kFossilPort{
    .controlWord = "FOSSIL",
    .driverName = "FOSSIL",
    .residentSetting = "fossil",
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
