// A resident DigiBoard driver behind INT 14h: an intelligent board whose ports 0-3 are
// wired to the host lines of COM1-COM4. It answers the calls a door makes of it.
#pragma once

#include <optional>
#include <string>

#include "platform/host/line.h"
#include "platform/pc/io_map.h"
#include "platform/pc/memory.h"
#include "platform/pc/registers.h"

namespace pc {

class Machine;

class DigiDriver {
 public:
  static constexpr size_t kNameLimit = 15;  // bytes, the terminator not counted
  // The board's transmit buffer per port: no room once this much waits for the line.
  static constexpr size_t kTransmitBufferSize = 1024;

  // The driver's version as function 06h AL=01h tells it: the number (312 for 3.12) in
  // BX, the build in AX.
  struct Version {
    uint16_t number;
    uint16_t build;
  };

  // The machine's memory must exist already: the driver's name is kept there.
  explicit DigiDriver(Machine& machine);

  void SetName(const std::string& name);
  // Without a version or a board type the driver answers those questions with AH = FFh.
  void SetVersion(std::optional<Version> version) { version_ = version; }
  void SetBoardType(std::optional<uint8_t> boardType) { boardType_ = boardType; }

  void Interrupt14(Registers& r);

 private:
  host::Line* LineFor(uint16_t port);
  void Describe(Registers& r);
  uint16_t Status(host::Line& line);
  bool RoomToSend(host::Line& line);

  Machine& machine_;
  FarPointer name_;
  std::optional<Version> version_;
  std::optional<uint8_t> boardType_;
};

}  // namespace pc
