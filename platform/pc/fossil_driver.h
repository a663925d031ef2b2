// A resident FOSSIL driver behind INT 14h, serving COM1-COM4 (DX 0-3) over their host
// lines, with the revision 5 functions a door uses: 00h-05h, 08h-0Ah and 1Bh.
#pragma once

#include <array>
#include <string>

#include "platform/host/line.h"
#include "platform/pc/io_map.h"
#include "platform/pc/memory.h"
#include "platform/pc/registers.h"

namespace pc {

class Machine;

class FossilDriver {
 public:
  static constexpr uint8_t kFossilLevel = 5;  // the FSC-0015 revision the driver follows
  static constexpr uint8_t kRevision = 1;
  static constexpr size_t kIdentificationLimit = 255;  // bytes, the terminator not counted

  // The machine's memory must exist already: the identification text is kept there.
  explicit FossilDriver(Machine& machine);

  // The text function 1Bh points to; longer texts are cut.
  void SetIdentification(const std::string& text);

  void Interrupt14(Registers& r);

 private:
  host::Line* LineFor(uint16_t port);
  // Every function but the per-byte 01h and 03h and the driver's 1Bh.
  void OtherFunction(Registers& r, host::Line& line);
  uint16_t Status(uint16_t port, host::Line& line);
  uint16_t StatusAfterSending(uint16_t port, host::Line& line) const;
  void FillInfo(Registers& r, host::Line* line);

  Machine& machine_;
  FarPointer identification_;
  // The line parameters of the last function 00h per port, as function 1Bh reports them.
  std::array<uint8_t, 4> lineParameters_;
  std::array<uint8_t, 4> lastFunction_{};  // per port, to see the program polling
  std::array<uint16_t, 4> lastStatus_{};   // per port, what the host line last said
};

}  // namespace pc
