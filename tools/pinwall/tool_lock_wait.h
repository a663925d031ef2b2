// How pinwall waits for the wall's lock while a door on some node saves: as long as the
// doors do (PINBOD_LOCK_WAIT seconds, 30 when unset), telling the sysop on standard error
// once it has waited a moment, then giving up with the wall untouched.
#pragma once

#include <string>

#include "wall/wall_replace.h"

namespace pinwall {

// Giving up ends the command with kWallBusy; a PINBOD_LOCK_WAIT that is not a number of
// seconds from 1 to 3600 ends it with kBadInput.
wall::LockWait ToolLockWait(const std::string& wallPath);

}  // namespace pinwall
