// pinview: the read-only pager over the wall.
#include "apps/door_main.h"
#include "door/fixed_texts/texts.h"
#include "wall/wall_viewer.h"

int main(int argc, char** argv) {
  return apps::RunDoorProgram(argc, argv, {texts::kTitleWall, door::SysopKeyTable::Standard},
                              wall::WallViewer, {"The read-only wall viewer.", false});
}
