#include "door/comm/port_driver.h"

#include <cstdint>
#include <string>

#include "door/comm/uart_driver.h"
#include "door/door.h"
#include "door/text/text.h"

namespace door {

namespace {

constexpr uint8_t kSerialInterrupt = 0x14;

// Every INT 14h call: the port in DX, the function in AH, AL as given; the caller sets
// any other register a function takes.
pc::Registers Request(uint16_t port, uint8_t function, uint8_t al = 0) {
  pc::Registers r;
  r.dx = port;
  r.ax = static_cast<uint16_t>((function << 8) | al);
  return r;
}

void Call(Door& door, pc::Registers& r) {
  door.pc.Interrupt(kSerialInterrupt, r);
}

// The FOSSIL back-end.

constexpr uint16_t kFossilInitialised = 0x1954;
constexpr uint16_t kFossilInfoSize = 19;
constexpr uint16_t kFossilIdentificationAt = 4;  // the far pointer in the info record
constexpr size_t kFossilIdentificationLimit = 62;
constexpr uint8_t kFossilDataReady = 0x01;      // AH of function 03h
constexpr uint8_t kFossilCarrierDetect = 0x80;  // AL of function 03h
// BX and CX of function 00h: a BNU FOSSIL takes the rates above 38400 this way.
constexpr uint16_t kBnuHighRate = 0x69DC;

pc::Registers FossilCall(Door& door, uint8_t function, uint8_t al = 0) {
  pc::Registers r = Request(door.port.fossilPort, function, al);
  Call(door, r);
  return r;
}

// AL of function 00h: the rate code in bits 7-5, and 8 data bits, no parity, 1 stop bit.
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

bool FossilOpen(Door& door, uint8_t port) {
  door.port.fossilPort = static_cast<uint16_t>(port - 1);
  if (door.config.extendedFossil) {
    // The driver stays as the BBS left it; only what it still holds is thrown away.
    FossilCall(door, 0x09);
    FossilCall(door, 0x0A);
    return true;
  }
  FossilCall(door, 0x05);
  return FossilCall(door, 0x04).ax == kFossilInitialised;
}

void FossilSetLineRate(Door& door, uint32_t rate) {
  if (door.config.extendedFossil) return;
  const RateRow& row = RateRowFor(rate);
  bool bnu = door.port.bnuFossil;
  pc::Registers r = Request(door.port.fossilPort, 0x00, bnu ? row.bnu : row.standard);
  if (bnu && row.bnuHighRate) r.bx = r.cx = kBnuHighRate;
  Call(door, r);
}

bool FossilByteAvailable(Door& door) {
  return (FossilCall(door, 0x03).ah() & kFossilDataReady) != 0;
}

// The Digi back-end.

constexpr uint8_t kDigiUnknown = 0xFF;    // AH: no such port or answer
constexpr uint8_t kDigiDataReady = 0x01;  // AH of function 03h
constexpr uint8_t kDigiRoom = 0x20;       // AH of functions 01h and 03h
constexpr uint8_t kDigiCarrier = 0x80;    // AL of function 03h
constexpr uint8_t kDigiErrors = 0x8E;     // AH of function 02h
constexpr size_t kDigiNameLimit = 8;

pc::Registers DigiCall(Door& door, uint8_t function, uint8_t al = 0) {
  pc::Registers r = Request(door.port.digiPort, function, al);
  Call(door, r);
  return r;
}

bool DigiOpen(Door& door, uint8_t port) {
  door.port.digiPort = static_cast<uint16_t>(port - 1);
  bool present = DigiCall(door, 0x0C).ah() != kDigiUnknown;
  DigiCall(door, 0xF4, 0);
  door.port.digiTransmitReady = false;
  return present;
}

std::string DigiBoardName(uint8_t type) {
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

bool DigiByteAvailable(Door& door) {
  return (DigiCall(door, 0x03).ah() & kDigiDataReady) != 0;
}

}  // namespace

std::string SelectFossilDriver(Door& door) {
  PortDriver& driver = door.port;
  pc::Memory& memory = door.pc.memory();
  driver.backEnd = PortBackEnd::Fossil;
  if (!driver.fossilInfo) driver.fossilInfo = memory.Allocate(kFossilInfoSize);
  pc::Registers r = Request(driver.fossilPort, 0x1B);
  r.cx = kFossilInfoSize;
  r.es = driver.fossilInfo->segment;
  r.di = driver.fossilInfo->offset;
  Call(door, r);
  pc::FarPointer text =
      memory.ReadFarPointer(pc::Advance(*driver.fossilInfo, kFossilIdentificationAt));
  std::string identification = memory.ReadText(text, kFossilIdentificationLimit);
  driver.bnuFossil = UpperCaseText(identification).find("BNU") != std::string::npos;
  return identification;
}

std::string SelectDigiDriver(Door& door) {
  pc::Memory& memory = door.pc.memory();
  door.port.backEnd = PortBackEnd::Digi;
  pc::Registers named = DigiCall(door, 0x06, 0xFF);
  std::string name = memory.ReadText(pc::FarPointer{named.es, named.bx}, kDigiNameLimit);

  std::string tail = " ";
  pc::Registers version = DigiCall(door, 0x06, 0x01);
  if (version.ah() != kDigiUnknown) {
    name += " Version[" + std::to_string(version.bx) + "] : ";
    tail = std::to_string(version.ax);
  }

  std::string board;
  pc::Registers boardType = DigiCall(door, 0x06, 0x02);  // BX = 0: the first board
  if (boardType.ah() != kDigiUnknown) board = DigiBoardName(boardType.al());
  return name + board + tail;
}

void SelectInternalDriver(Door& door) {
  door.port.backEnd = PortBackEnd::Internal;
}

PortTable ReadPortTable(Door&) {
  return PortTable{};
}

void WritePortTable(Door& door, const PortTable& table) {
  UartSetPortTable(door, table);
}

bool OpenPort(Door& door, uint8_t port) {
  PortDriver& driver = door.port;
  driver.portNumber = port;
  switch (driver.backEnd) {
    case PortBackEnd::Fossil:
      driver.openSucceeded = FossilOpen(door, port);
      break;
    case PortBackEnd::Digi:
      driver.openSucceeded = DigiOpen(door, port);
      break;
    case PortBackEnd::Internal:
      UartCloseAll(door);
      driver.openSucceeded =
          UartOpen(door, port, driver.receiveBufferSize, driver.transmitBufferSize);
      break;
  }
  return driver.openSucceeded;
}

void ClosePort(Door& door, uint8_t port) {
  switch (door.port.backEnd) {
    case PortBackEnd::Fossil:
      FossilCall(door, 0x05);
      break;
    case PortBackEnd::Digi:
      break;  // the board's port stays as it is
    case PortBackEnd::Internal:
      UartClose(door, port);
      break;
  }
}

void SetLineRate(Door& door, uint32_t rate) {
  switch (door.port.backEnd) {
    case PortBackEnd::Fossil:
      FossilSetLineRate(door, rate);
      break;
    case PortBackEnd::Digi:
      DigiCall(door, 0x09);  // the board keeps the rate it was set up with
      break;
    case PortBackEnd::Internal:
      UartSetLine(door, door.port.portNumber, rate, 8, 'N', 1);
      break;
  }
}

void SendByte(Door& door, uint8_t c) {
  PortDriver& driver = door.port;
  switch (driver.backEnd) {
    case PortBackEnd::Fossil:
      FossilCall(door, 0x01, c);  // the driver waits for room itself
      return;
    case PortBackEnd::Digi:
      // The status calls of CarrierPresent also say when there is room again.
      while (!driver.digiTransmitReady)
        if (!CarrierPresent(door)) return;
      driver.digiTransmitReady = (DigiCall(door, 0x01, c).ah() & kDigiRoom) != 0;
      return;
    case PortBackEnd::Internal:
      break;
  }
  int port = driver.portNumber;
  while (UartCtsOff(door, port) || UartHoldingRegisterBusy(door, port))
    if (!UartCarrierDetect(door, port)) return;
  UartTransmit(door, port, c);
}

bool ByteAvailable(Door& door) {
  switch (door.port.backEnd) {
    case PortBackEnd::Fossil:
      return FossilByteAvailable(door);
    case PortBackEnd::Digi:
      return DigiByteAvailable(door);
    case PortBackEnd::Internal:
      break;
  }
  return UartReceiveWaiting(door, door.port.portNumber);
}

uint8_t ReadByte(Door& door) {
  switch (door.port.backEnd) {
    case PortBackEnd::Fossil:
      return FossilByteAvailable(door) ? FossilCall(door, 0x02).al() : 0;
    case PortBackEnd::Digi: {
      if (!DigiByteAvailable(door)) return 0;
      pc::Registers r = DigiCall(door, 0x02);
      return (r.ah() & kDigiErrors) == 0 ? r.al() : 0;
    }
    case PortBackEnd::Internal:
      break;
  }
  return UartReceive(door, door.port.portNumber);
}

bool CarrierPresent(Door& door) {
  switch (door.port.backEnd) {
    case PortBackEnd::Fossil:
      return (FossilCall(door, 0x03).al() & kFossilCarrierDetect) != 0;
    case PortBackEnd::Digi: {
      pc::Registers r = DigiCall(door, 0x03);
      door.port.digiTransmitReady = (r.ah() & kDigiRoom) != 0;
      return (r.al() & kDigiCarrier) != 0;
    }
    case PortBackEnd::Internal:
      break;
  }
  return UartCarrierDetect(door, door.port.portNumber);
}

void DrainOutput(Door& door) {
  switch (door.port.backEnd) {
    case PortBackEnd::Fossil:
      FossilCall(door, 0x08);
      break;
    case PortBackEnd::Digi:
      DigiCall(door, 0x11);
      break;
    case PortBackEnd::Internal:
      UartDrain(door, door.port.portNumber);
      break;
  }
}

void PurgeOutput(Door& door) {
  switch (door.port.backEnd) {
    case PortBackEnd::Fossil:
      FossilCall(door, 0x09);
      break;
    case PortBackEnd::Digi:
      DigiCall(door, 0x11);  // the board's one call for its output: it drains
      break;
    case PortBackEnd::Internal:
      UartPurge(door, door.port.portNumber, 'O');
      break;
  }
}

}  // namespace door
