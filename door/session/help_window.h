// F4 in pinbod and pinview: a small window on the local screen only, where the sysop
// reads "F3--- :-)" and ends it with Enter; the screen is then put back as it was.
#pragma once

namespace door {

struct Door;

void ShowHelpWindow(Door& door);

}  // namespace door
