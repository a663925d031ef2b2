#include "door/session/status.h"

#include "door/door.h"

namespace door {

// The status row and the countdown are drawn by the sysop's console; until then the
// wait loop calls this at the right moments and nothing is enforced.
void UpdateStatusLine(Door&) {}

}  // namespace door
