// pinbodx: the message wall door whose sysop keys send emoticons.
#include "apps/door_main.h"
#include "door/fixed_texts/texts.h"
#include "wall/wall_door.h"

int main(int argc, char** argv) {
  return apps::RunDoorProgram(
      argc, argv, {texts::kTitleEmoticon, door::SysopKeyTable::Emoticon, wall::kDoorScreens},
      wall::WallDoor, {"The message wall door whose sysop keys send emoticons.", true});
}
