// F2 in pinbod and pinview: the sysop and the caller type to each other on rows 19-24,
// the sysop in light cyan, the caller in yellow, until either presses ESC.
#pragma once

namespace door {

struct Door;

void SysopChat(Door& door);

}  // namespace door
