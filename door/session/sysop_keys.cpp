#include "door/session/sysop_keys.h"

#include "door/door.h"

namespace door {

// No function key acts yet: each one is swallowed and the wait goes on.
void HandleSysopKey(Door&, uint8_t& key, int) {
  key = 0;
}

}  // namespace door
