#include "door/comm/fossil_port.h"

#include <cstdint>
#include <string>

#include "door/door.h"
#include "door/text/text.h"
#include "platform/pc/io_map.h"

namespace door {

namespace {

using namespace pc::fossil;

constexpr size_t kIdentificationLimit = 62;
// BX and CX of kSetRate: a BNU FOSSIL takes the rates above 38400 this way.
constexpr uint16_t kBnuHighRate = 0x69DC;

pc::Registers Call(Door& door, uint8_t function, uint8_t al = 0) {
  pc::Registers r = SerialRequest(door.port.fossilPort, function, al);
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

// Function 1Bh into the front end's record; the text its far pointer names.
std::string Identify(Door& door) {
  PortFrontEnd& port = door.port;
  pc::Memory& memory = door.pc.memory();
  if (!port.fossilInfo) port.fossilInfo = memory.Allocate(kInfoSize);
  pc::Registers r = SerialRequest(port.fossilPort, kDriverInfo);
  r.cx = kInfoSize;
  r.es = port.fossilInfo->segment;
  r.di = port.fossilInfo->offset;
  door.pc.Interrupt(pc::kSerialInterrupt, r);
  pc::FarPointer text = memory.ReadFarPointer(pc::Advance(*port.fossilInfo, kInfoIdentificationAt));
  std::string identification = memory.ReadText(text, kIdentificationLimit);
  port.bnuFossil = UpperCaseText(identification).find("BNU") != std::string::npos;
  return identification;
}

bool Open(Door& door, uint8_t port) {
  door.port.fossilPort = static_cast<uint16_t>(port - 1);
  if (door.config.extendedFossil) {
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
  if (door.config.extendedFossil) return;
  const RateRow& row = RateRowFor(rate);
  bool bnu = door.port.bnuFossil;
  pc::Registers r = SerialRequest(door.port.fossilPort, kSetRate, bnu ? row.bnu : row.standard);
  if (bnu && row.bnuHighRate) r.bx = r.cx = kBnuHighRate;
  door.pc.Interrupt(pc::kSerialInterrupt, r);
}

void Send(Door& door, uint8_t c) {
  Call(door, kTransmit, c);  // the driver waits for room itself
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

}  // namespace

const PortBackEnd kFossilPort{
    .identify = Identify,
    .open = Open,
    .close = Close,
    .setRate = SetRate,
    .send = Send,
    .byteWaiting = ByteWaiting,
    .receive = Receive,
    .carrier = Carrier,
    .drain = Drain,
    .purge = Purge,
};

}  // namespace door
