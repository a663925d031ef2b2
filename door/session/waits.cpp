#include "door/session/waits.h"

#include "door/comm/port_front_end.h"
#include "door/session/environment.h"
#include "door/session/session.h"
#include "door/session/status.h"
#include "door/session/sysop_keys.h"
#include "door/state/door.h"
#include "platform/pc/machine.h"

namespace door {

void ServeBlockedOutput(Door& door) {
  if (door.config.control.statusLineOn) EnforceTimeLimit(door);
  ServeSysopKeysInPassing(door, false);
}

void PauseServing(Door& door, int ms) {
  host::Clock& clock = door.pc.clock();
  int64_t until = clock.Milliseconds() + ms;
  do {
    if (!door.config.caller.localOnly && !CarrierPresent(door)) HandleCarrierLoss(door);
    if (door.config.control.statusLineOn) UpdateStatusLine(door);
    ServeSysopKeysInPassing(door, true);
    ReleaseTimeSlice(door);
  } while (clock.Milliseconds() < until);
}

}  // namespace door
