// The resident drivers' hardware flow control on a modem's line: output waits while the
// modem drops CTS.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/line.h"
#include "platform/pc/memory.h"

namespace pc {

// A block in PC memory handed to the line byte by byte while CTS stays on; how many
// bytes went.
inline uint16_t SendWhileClearToSend(const Memory& memory, FarPointer at, size_t count,
                                     host::Line& line) {
  uint16_t sent = 0;
  for (; sent < count && !line.OutputHeld(); ++sent) line.Send(memory.Read(Advance(at, sent)));
  return sent;
}

}  // namespace pc
