// The wall door's main flow: the menu, reading the wall, writing an own entry, and the
// about screen.
#pragma once

#include <string_view>

namespace door {
struct Door;
}

namespace wall {

inline constexpr std::string_view kMenuScreen = "pinbod.ans";
inline constexpr std::string_view kBackgroundScreen = "hqwrbg.ans";
inline constexpr std::string_view kDoorScreens[] = {kMenuScreen, kBackgroundScreen};

void WallDoor(door::Door& door);
// The flow once the session is up: the -r question, then the menu until Q.
void RunWallDoor(door::Door& door);

}  // namespace wall
