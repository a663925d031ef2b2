// The PC's two 8259A interrupt controllers: the master serves IRQ 0-7, the slave IRQ
// 8-15 through the master's line 2. Edge-triggered, fixed priority (lower line first),
// as the BIOS programs them; the initialisation words are not modelled.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/io_map.h"

namespace pc {

class Pic {
 public:
  uint8_t In(uint16_t port) const;
  void Out(uint16_t port, uint8_t value);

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
  std::optional<int> NextRequest() const;
  // Whether any request is held at all, masked or not: the usual answer is no.
  bool Requesting() const { return (master_.requests | slave_.requests) != 0; }
  // The processor takes `irq`: its request becomes in service (a slave IRQ also puts
  // the master's cascade line in service) until an end of interrupt.
  void Acknowledge(int irq);

 private:
  struct Controller {
    uint8_t mask = 0xFF;  // every line masked until a driver unmasks its own
    uint8_t requests = 0;
    uint8_t inService = 0;
    uint8_t inputs = 0;
    bool readInService = false;

    std::optional<int> Highest(uint8_t lines) const;
    void Command(uint8_t value);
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
