// A save's wait for the wall's lock while another node holds it: the door keeps serving
// its caller and its clock, tells the caller once it has waited a moment that the wall is
// busy, and gives up at the lock limit, the wall untouched, ending the session.
#pragma once

#include "wall/wall_replace.h"

namespace door {
struct Door;
}

namespace wall {

LockWait DoorLockWait(door::Door& door);

}  // namespace wall
