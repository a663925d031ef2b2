// A resident FOSSIL driver behind INT 14h, serving the COM ports over their host lines.
#pragma once

#include "platform/host/line.h"
#include "platform/pc/registers.h"

namespace pc {

class Machine;

class FossilDriver {
 public:
  static constexpr uint16_t kInitialised = 0x1954;

  explicit FossilDriver(Machine& machine) : machine_(machine) {}

  void Interrupt14(Registers& r);

 private:
  host::Line* LineFor(uint16_t port);
  uint16_t Status(host::Line& line);

  Machine& machine_;
};

}  // namespace pc
