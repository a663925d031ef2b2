// Small video services: adapter kind, cursor shape, saving the local screen.
#pragma once

#include "door/state/screen_save.h"

namespace pc {
class Machine;
}

namespace door {

enum class AdapterKind { Monochrome, Colour, EgaMono, EgaColour };

AdapterKind DetectAdapter(pc::Machine& pc);
int CharacterHeight(pc::Machine& pc);
void HideCursor(pc::Machine& pc);
void ShowCursor(pc::Machine& pc);  // the normal underline cursor
void SaveScreen(pc::Machine& pc, ScreenSave& save);
void RestoreScreen(pc::Machine& pc, const ScreenSave& save);

}  // namespace door
