// The wall door's main flow: the menu, reading the wall, writing an own entry, and the
// about screen.
#pragma once

namespace door {
struct Door;
}

namespace wall {

void WallDoor(door::Door& door);
// The flow once the session is up: the -r question, then the menu until Q.
void RunWallDoor(door::Door& door);

}  // namespace wall
