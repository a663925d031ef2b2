// Prepared screens: a file copied to both sides with a page prompt and the caller's
// stop, non-stop, pause and abort keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace door {

struct Door;

void DisplayFile(Door& door, const std::string& name);
// DisplayFile, then the choice prompt; the key pressed, or none when the file is
// missing or the display was aborted.
std::optional<uint8_t> ShowMenu(Door& door, const std::string& name);

}  // namespace door
