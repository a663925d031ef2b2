// Small video and text services: adapter kind, cursor shape, saving the local screen,
// and file existence.
#pragma once

#include <string>
#include <string_view>

namespace door {

struct Door;

enum class AdapterKind { Monochrome, Colour, EgaMono, EgaColour };

AdapterKind DetectAdapter(Door& door);
int CharacterHeight(Door& door);
void HideCursor(Door& door);
void ShowCursor(Door& door);  // the normal underline cursor
void SaveScreen(Door& door);
void RestoreScreen(Door& door);

// True when the file can be opened for reading.
bool FileExists(Door& door, const std::string& name);

}  // namespace door
