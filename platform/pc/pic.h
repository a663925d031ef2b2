// The PC's two 8259A interrupt controllers: the master serves IRQ 0-7, the slave IRQ
// 8-15 through the master's line 2. Edge-triggered, fixed priority (lower line first),
// as the BIOS programs them; the initialisation words are not modelled.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "platform/pc/io_map.h"

namespace pc {

class Pic {
 public:
  uint8_t In(uint16_t port) const {
    const Controller& chip =
        port == pic::kMasterCommand || port == pic::kMasterMask ? master_ : slave_;
    if (port == pic::kMasterMask || port == pic::kSlaveMask) return chip.mask;
    return chip.readInService ? chip.inService : chip.requests;
  }
  // A driver's end of interrupt after every byte: inline.
  void Out(uint16_t port, uint8_t value) {
    Controller& chip = port == pic::kMasterCommand || port == pic::kMasterMask ? master_ : slave_;
    if (port == pic::kMasterMask || port == pic::kSlaveMask)
      chip.mask = value;
    else
      chip.Command(value);
  }

  // The level of a device's interrupt wire. A rising edge makes a request; the request
  // is withdrawn if the wire drops before the processor takes it.
  void SetInput(int irq, bool high) {
    if (irq < 8)
      master_.SetInput(irq, high);
    else
      slave_.SetInput(irq - 8, high);
  }
  // The levels of the sixteen wires, IRQ 0 in bit 0.
  uint16_t inputs() const { return static_cast<uint16_t>(master_.inputs | slave_.inputs << 8); }
  // The IRQ the processor would be handed now: requested, unmasked, and not held back
  // by an interrupt of equal or higher priority still in service.
  std::optional<int> NextRequest() const {
    if (slave_.requests == 0) return master_.Highest(master_.requests);  // the usual case
    std::optional<int> slaveLine = slave_.Highest(slave_.requests);
    uint8_t lines = master_.requests;
    if (slaveLine) lines |= 1 << pic::kCascadeLine;
    std::optional<int> line = master_.Highest(lines);
    if (line == pic::kCascadeLine && slaveLine) return 8 + *slaveLine;
    return line;
  }
  // Whether any request is held at all, masked or not: the usual answer is no.
  bool Requesting() const { return (master_.requests | slave_.requests) != 0; }
  // The processor takes `irq`: its request becomes in service (a slave IRQ also puts
  // the master's cascade line in service) until an end of interrupt.
  void Acknowledge(int irq) {
    if (irq >= 8) {
      slave_.requests &= static_cast<uint8_t>(~(1 << (irq - 8)));
      slave_.inService |= static_cast<uint8_t>(1 << (irq - 8));
      master_.inService |= 1 << pic::kCascadeLine;
    } else {
      master_.requests &= static_cast<uint8_t>(~(1 << irq));
      master_.inService |= static_cast<uint8_t>(1 << irq);
    }
  }

 private:
  struct Controller {
    uint8_t mask = 0xFF;  // every line masked until a driver unmasks its own
    uint8_t requests = 0;
    uint8_t inService = 0;
    uint8_t inputs = 0;
    bool readInService = false;

    // The lowest unmasked line asking, unless a line in service at or above its priority
    // holds it back.
    std::optional<int> Highest(uint8_t lines) const {
      unsigned asking = lines & ~mask & 0xFFu;
      if (asking == 0) return std::nullopt;  // the usual case: nothing asks
      int line = std::countr_zero(asking);
      if (inService != 0 && std::countr_zero(static_cast<unsigned>(inService)) <= line)
        return std::nullopt;
      return line;
    }
    void Command(uint8_t value) {
      if ((value & 0x18) == 0x08) {  // OCW3: which register the command port reads
        if (value & 0x02) readInService = (value & 0x01) != 0;
      } else if ((value & 0x18) == 0) {  // OCW2
        if ((value & 0xE0) == pic::kEndOfInterrupt)
          inService &= static_cast<uint8_t>(inService - 1);  // the highest priority one
        if ((value & 0xE0) == pic::kSpecificEndOfInterrupt)
          inService &= static_cast<uint8_t>(~(1 << (value & 0x07)));
      }
    }
    void SetInput(int line, bool high) {
      uint8_t bit = static_cast<uint8_t>(1 << line);
      if (high && !(inputs & bit)) requests |= bit;
      if (!high) requests &= static_cast<uint8_t>(~bit);
      inputs = high ? inputs | bit : inputs & static_cast<uint8_t>(~bit);
    }
  };

  Controller master_, slave_;
};

}  // namespace pc
