// What the FOSSIL and Digi back-ends ask of INT 14h, as the tests of the port layer see
// it: a door whose calls are traced, and the calls shown register by register.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "door/comm/digi_port.h"
#include "door/comm/port_front_end.h"
#include "platform/pc/io_map.h"
#include "tests/support/test_door.h"

namespace testing_support {

// An INT 14h call as it reached the driver: AX and DX always, any other register only
// when it is not 0, so a register set by mistake shows.
inline std::string Show(const pc::Registers& r) {
  auto word = [](const char* name, uint16_t value) {
    char text[16];
    std::snprintf(text, sizeof text, " %s=%04X", name, value);
    return std::string(text);
  };
  std::string shown = word("AX", r.ax).substr(1) + word("DX", r.dx);
  if (r.bx != 0) shown += word("BX", r.bx);
  if (r.cx != 0) shown += word("CX", r.cx);
  if (r.si != 0) shown += word("SI", r.si);
  if (r.di != 0) shown += word("DI", r.di);
  if (r.es != 0) shown += word("ES", r.es);
  if (r.carry) shown += " CF";
  return shown;
}

inline std::vector<std::string> CallsOf(TestDoor& t) {
  std::vector<std::string> calls;
  for (const pc::Registers& r : t.machine.TakeTrace()) calls.push_back(Show(r));
  return calls;
}

// A door with the caller on COM1 and COM2 through the chosen back-end, tracing INT 14h.
inline void UseBackEnd(TestDoor& t, const door::PortBackEnd& backEnd, bool extendedFossil = false) {
  t.machine.AttachLine(1, &t.caller);
  t.machine.AttachLine(2, &t.caller);
  t.machine.SetResidentDriver(&backEnd == &door::kDigiPort ? pc::ResidentDriver::Digi
                                                           : pc::ResidentDriver::Fossil);
  t.door.port.backEnd = &backEnd;
  t.door.config.control.extendedFossil = extendedFossil;
  t.door.config.caller.localOnly = false;
  t.machine.TraceInterrupt(pc::kSerialInterrupt);
}

}  // namespace testing_support
