/*
 * Models the PC's two chained interrupt controllers, whose requests, masks and lines in service
 * decide which IRQ may run next. The machine asks NextRequest, which changes nothing, then has
 * Acknowledge move that line from requesting to in service. There it holds back itself and lower
 * priorities until an end of interrupt arrives through Out.
 */
#include "platform/pc/pic.h"

#include <bit>

namespace pc {

using namespace pic;

namespace {

uint8_t Bit(int line) {
  return static_cast<uint8_t>(1 << line);
}

}  // namespace

// The lowest unmasked line asking, unless a line in service at or above its priority
// holds it back.
std::optional<int> Pic::Controller::Highest(uint8_t lines) const {
  unsigned asking = lines & ~mask & 0xFFu;
  if (asking == 0) return std::nullopt;  // the usual case: nothing asks
  int line = std::countr_zero(asking);
  if (inService != 0 && std::countr_zero(static_cast<unsigned>(inService)) <= line)
    return std::nullopt;
  return line;
}

void Pic::Controller::Command(uint8_t value) {
  if ((value & 0x18) == 0x08) {  // OCW3: which register the command port reads
    if (value & 0x02) readInService = (value & 0x01) != 0;
  } else if ((value & 0x18) == 0) {                                     // OCW2
    // Clears the lowest set bit: 14h becomes 10h, and 0 stays 0.
    if ((value & 0xE0) == kEndOfInterrupt) inService &= inService - 1;  // the highest priority one
    if ((value & 0xE0) == kSpecificEndOfInterrupt) inService &= ~Bit(value & 0x07);
  }
}

uint8_t Pic::In(uint16_t port) const {
  const Controller& chip = port == kMasterCommand || port == kMasterMask ? master_ : slave_;
  if (port == kMasterMask || port == kSlaveMask) return chip.mask;
  return chip.readInService ? chip.inService : chip.requests;
}

void Pic::Out(uint16_t port, uint8_t value) {
  Controller& chip = port == kMasterCommand || port == kMasterMask ? master_ : slave_;
  if (port == kMasterMask || port == kSlaveMask) {
    chip.mask = value;
  } else {
    chip.Command(value);
  }
}

std::optional<int> Pic::NextRequest() const {
  std::optional<int> slaveLine = slave_.Highest(slave_.requests);
  uint8_t lines = master_.requests;
  // Set only in this copy, so the master's mask and lines in service can still hold the slave
  // back.
  if (slaveLine) lines |= Bit(kCascadeLine);
  std::optional<int> line = master_.Highest(lines);
  if (line == kCascadeLine && slaveLine) return 8 + *slaveLine;
  return line;
}

void Pic::Acknowledge(int irq) {
  if (irq >= 8) {
    slave_.requests &= ~Bit(irq - 8);
    slave_.inService |= Bit(irq - 8);
    // Both chips now need an end of interrupt; until the master gets its own, no slave line is
    // handed out.
    master_.inService |= Bit(kCascadeLine);
  } else {
    master_.requests &= ~Bit(irq);
    master_.inService |= Bit(irq);
  }
}

}  // namespace pc
