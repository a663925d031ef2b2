#include "wall/wall_viewer.h"

#include <string>

#include "door/fixed_texts/texts.h"
#include "door/session/session.h"
#include "door/session/terminal.h"
#include "door/state/door.h"
#include "door/text/control_bytes.h"
#include "wall/entry_stamp.h"
#include "wall/wall_file.h"

namespace wall {

namespace {

using door::Door;

using door::kEscape;
constexpr int kSlotsPerPage = 3;

// Slot s (1-3) begins on row 6s-3: the stamp, then the five lines.
void ShowEntry(Door& door, const WallEntry& entry, int slot) {
  ShownEntry shown = ShownForReaders(entry);
  door::SetColor(door, 14, 0);
  door::MoveCursor(door, 2, 6 * slot - 3);
  door::PrintLine(door, shown.stamp);
  door::SetColor(door, 11, 0);
  for (const std::string& line : shown.lines) door::PrintLine(door, "    " + line);
}

}  // namespace

void CenterPrint(Door& door, std::string_view text) {
  // Sizes are unsigned: for a longer text 80 - text.size() would wrap to a huge padding.
  if (text.size() > 80) return door::Print(door, text);
  size_t left = (80 - text.size()) / 2;
  // An odd column goes to the right: 5 bytes get 37 spaces before and 38 after.
  size_t right = 80 - left - text.size();
  door::Print(door, std::string(left, ' ') + std::string(text) + std::string(right, ' '));
}

void WallViewer(Door& door) {
  door::StartSession(door, "pinbod.ctl");
  RunWallViewer(door);
}

void RunWallViewer(Door& door) {
  if (!WallExists(door)) return;
  WallFile wall = OpenWallForReading(door);
  WallEntry entry;
  while (!AtWallEnd(door, wall)) {
    door::ClearScreen(door);
    door::SetColor(door, 13, 0);
    CenterPrint(door, texts::kViewerTitle);
    // The slot is tested before the read, so a fourth entry is not consumed and opens the next
    // page.
    for (int slot = 1; slot <= kSlotsPerPage && ReadNextEntry(door, wall, entry); ++slot) {
      ShowEntry(door, entry, slot);
      if (slot == kSlotsPerPage && !AtWallEnd(door, wall))
        door::PrintAt(door, 46, 22, texts::kViewerMore);
      else
        door::PrintAt(door, 53, 22, texts::kViewerNoMore);
    }
    if (door::GetKey(door) == kEscape) break;
  }
  CloseWall(door, wall);
}

}  // namespace wall
