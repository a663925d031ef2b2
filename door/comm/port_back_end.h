// A port back-end: one way for the door to reach its serial port (a resident FOSSIL or
// DigiBoard driver behind INT 14h, or the door's own UART driver), as a table of its
// operations and what the control file, the sysop and the caller's check learn of it. The
// front end calls through the table of the back-end in use; a new back-end is one more
// file with a table of its own and its row in kPortBackEnds (port_back_ends.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/memory.h"
#include "platform/pc/registers.h"

namespace door {

struct Door;

struct PortBackEnd {
  // The control file's line that chooses it; empty: the one used when no line names one.
  std::string_view controlWord;
  // The resident driver it talks to, as the sysop is told of it, and the PINBOD_INT14
  // value that makes that driver resident; both empty when the door drives the chip.
  std::string_view driverName;
  std::string_view residentSetting;
  // Its driver's identification is shown to the sysop when the session starts.
  bool reportsDriver;
  // The lines on the local screen when the port would not open.
  std::span<const std::string_view> failureLines;

  // The driver's identification for the sysop, asked when the back-end is chosen; empty
  // for the door's own UART driver.
  std::string (*identify)(Door&);
  bool (*open)(Door&, uint8_t port);
  void (*close)(Door&, uint8_t port);
  void (*setRate)(Door&, uint32_t rate);  // 8 data bits, no parity, 1 stop bit
  void (*send)(Door&, uint8_t c);         // may wait; gives up when the carrier goes
  // The same bytes as sending each in turn, in as few calls of the driver as it allows.
  void (*sendBlock)(Door&, std::string_view bytes);
  bool (*byteWaiting)(Door&);
  uint8_t (*receive)(Door&);  // without waiting; 0 when nothing waits
  bool (*carrier)(Door&);
  void (*drain)(Door&);  // waits until the queued output has gone
  void (*purge)(Door&);  // throws away the output not yet sent
};

// The back-end the control file's line `word` chooses; null when it names none.
const PortBackEnd* BackEndNamed(std::string_view word);
// Of the one chosen so far and one named next, the back-end the session uses.
const PortBackEnd& PreferredBackEnd(const PortBackEnd& chosen, const PortBackEnd& named);

// An INT 14h request as the FOSSIL and Digi back-ends make it: the driver's port in DX,
// the function in AH, AL as given; the caller sets any other register a function takes.
inline pc::Registers SerialRequest(uint16_t port, uint8_t function, uint8_t al = 0) {
  pc::Registers r;
  r.dx = port;
  r.ax = static_cast<uint16_t>((function << 8) | al);
  return r;
}

// The FOSSIL and Digi back-ends hand a block to their driver in PC memory: at most
// kBlockTransferSize bytes at a time, copied to a buffer kept for the run.
inline constexpr size_t kBlockTransferSize = 1024;
// Copies the first bytes of `bytes` (at most kBlockTransferSize) there; how many.
size_t StageBlock(Door& door, std::string_view bytes, pc::FarPointer& at);

}  // namespace door
