#include "door/session/environment.h"

#include "door/door.h"

namespace door {

void ReleaseTimeSlice(Door& door) {
  pc::Registers r;
  door.pc.Interrupt(0x28, r);  // the DOS idle interrupt
}

}  // namespace door
