// pinbod: the message wall door.
#include "apps/door_main.h"
#include "door/fixed_texts/texts.h"
#include "wall/wall_door.h"

int main(int argc, char** argv) {
  return apps::RunDoorProgram(
      argc, argv, {texts::kTitleWall, door::SysopKeyTable::Standard, wall::kDoorScreens},
      wall::WallDoor, {"The message wall door.", true});
}
