// The read-only pager over the wall: three entries a page under a centred title.
#pragma once

#include <string_view>

namespace door {
struct Door;
}

namespace wall {

void WallViewer(door::Door& door);
// The pages once the session is up.
void RunWallViewer(door::Door& door);
// Prints `text` centred in an 80-column line; a longer text is printed as it is.
void CenterPrint(door::Door& door, std::string_view text);

}  // namespace wall
