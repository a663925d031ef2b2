#include "wall/wall_door.h"

#include <optional>
#include <string>
#include <vector>

#include "door/fixed_texts/texts.h"
#include "door/screen/video.h"
#include "door/session/display.h"
#include "door/session/session.h"
#include "door/session/terminal.h"
#include "door/state/door.h"
#include "door/state/end_program.h"
#include "door/text/control_bytes.h"
#include "door/text/dos_error_text.h"
#include "door/text/text.h"
#include "platform/pc/machine.h"
#include "wall/entry_stamp.h"
#include "wall/wall_file.h"

namespace wall {

namespace {

using door::Door;

using door::kCarriageReturn;
using door::kEscape;
const std::string kMenu{kMenuScreen};
const std::string kBackground{kBackgroundScreen};

// Started with -r, the caller is first asked whether to look at the wall at all.
bool WantsToReadFirst(Door& door) {
  door::ClearScreen(door);
  door::SetColor(door, 11, 0);
  door::MoveCursor(door, 1, 24);
  door::Print(door, texts::kAskReadFirst);
  uint8_t key = door::GetKey(door);
  // Enter counts as yes. Any other key but Y declines, and RunWallDoor then returns without
  // showing the menu.
  return door::UpperCase(key) == 'Y' || key == kCarriageReturn;
}

void ReadWall(Door& door) {
  if (!WallExists(door)) door::EndProgram(door, 0);
  WallFile wall = OpenWallForReading(door);
  door::DisplayFile(door, kBackground);
  WallEntry entry;
  bool stop = false;
  while (!stop && ReadNextEntry(door, wall, entry)) {
    ShownEntry shown = ShownForReaders(entry);
    door::SetColor(door, 14, 1);
    for (int row = 14; row <= 19; ++row) {
      door::MoveCursor(door, 7, row);
      door::Print(door, std::string(69, ' '));
    }
    door::MoveCursor(door, 5, 14);
    door::PrintLine(door, shown.stamp);
    door::SetColor(door, 11, 1);
    for (int n = 1; n <= kLineCount; ++n) {
      door::MoveCursor(door, 7, 14 + n);
      door::PrintLine(door, shown.lines[n - 1]);
    }
    door::SetColor(door, 10, 1);
    door::PrintAt(door, 56, 20, texts::kReadContinue);
    if (door::GetKey(door) == kEscape) stop = true;
  }
  CloseWall(door, wall);
}

// The caller hears in one line that no entry was saved, the sysop and the log why; any
// key goes back to the menu.
void TellNotSaved(Door& door, std::string_view text, std::string_view why,
                  const FileResult& failure) {
  door.pc.report().Notice(std::string(why) + door::FileErrorLine(failure.file, failure.error));
  door::SetColor(door, 12, 1);
  door::PrintAt(door, 12, 20, text);
  door::GetKey(door);
}

void WriteEntry(Door& door) {
  door::DisplayFile(door, kBackground);
  WallFile wall(door.pc.files());
  CallerLookup lookup;
  // Found before the caller types a word.
  if (FileResult ready = PrepareSave(door, wall, lookup); ready.error != 0)
    return TellNotSaved(door, texts::kWallNotWritable, "the wall cannot take an entry: ", ready);
  std::string callerName = CallerName(door);
  WallEntry entry = EntryToWrite(door, lookup);

  door::MoveCursor(door, 5, 14);
  door::SetColor(door, 14, 1);
  door::PrintLine(door, EntryStamp(entry.date, entry.time, callerName));
  for (int n = 1; n <= kLineCount; ++n) {
    door::MoveCursor(door, 8, 14 + n);
    door::SetColor(door, 14, 1);
    door::Print(door, std::string(texts::kLineLabel) + door::NumberToText(n) + ": ");
    door::MoveCursor(door, 12, 14 + n);
    door::SetColor(door, 13, 1);
    // The line input stops where an entry line is full.
    entry.lines[n - 1] = door::ReadLine(door, kLineCapacity);
  }

  uint8_t answer;
  do {
    door::SetColor(door, 10, 1);
    door::PrintAt(door, 12, 20, texts::kSavePrompt);
    answer = door::UpperCase(door::GetKey(door));
  } while (answer != 'Y' && answer != 'N');

  if (answer == 'N') {
    CloseWall(door, wall);
    return;
  }
  if (FileResult saved = SaveEntry(door, wall, entry); saved.error != 0)
    TellNotSaved(door, texts::kEntryNotSaved, "an entry was not saved: ", saved);
}

void ShowAbout(Door& door) {
  door::ClearScreen(door);
  door::SetColor(door, 13, 0);
  door::PrintAt(door, 4, 3, texts::kAboutTitle);
  door::PrintAt(door, 4, 4, texts::kAboutRule);
  door::SetColor(door, 11, 0);
  door::PrintAt(door, 4, 5, texts::kAboutRow5);
  door::PrintAt(door, 4, 6, texts::kAboutRow6);
  door::PrintAt(door, 4, 7, texts::kAboutRow7);
  // The two phrases of row 7 again, over themselves, in their own colours.
  door::SetColor(door, 13, 0);
  door::PrintAt(door, 41, 7, texts::kAboutYourMessage);
  door::SetColor(door, 14, 0);
  door::PrintAt(door, 53, 7, texts::kAboutSignature);
  door::SetColor(door, 11, 0);
  door::PrintAt(door, 4, 8, texts::kAboutRow8);
  door::PrintAt(door, 4, 9, texts::kAboutRow9);
  door::PrintAt(door, 4, 10, texts::kAboutRow10);
  door::PrintAt(door, 4, 11, texts::kAboutRow11);
  door::SetColor(door, 15, 0);
  door::PrintAt(door, 4, 13, texts::kAboutPhone);
  door::PrintAt(door, 4, 14, texts::kAboutPager);
  door::PrintAt(door, 4, 15, texts::kAboutMail);
  door::SetColor(door, 10, 0);
  door::PrintAt(door, 50, 20, texts::kAboutStudio);
  door::GetKey(door);
}

// The menu key. Without the menu screen there is no key from the menu: wait for one
// after the missing-file line, so the menu is not shown and reported missing for ever.
uint8_t MenuKey(Door& door) {
  std::optional<uint8_t> key = door::ShowMenu(door, kMenu);
  if (key) return *key;
  if (!door.pc.files().Exists(kMenu)) return door::GetKey(door);
  return 0;
}

}  // namespace

void WallDoor(Door& door) {
  door::StartSession(door, "pinbod.ctl");
  RunWallDoor(door);
}

void RunWallDoor(Door& door) {
  const std::vector<std::string>& parameters = door.pc.parameters();
  if (!parameters.empty() && parameters[0] == "-r" && !WantsToReadFirst(door)) return;

  uint8_t menuKey = 0;
  do {
    if (uint8_t key = MenuKey(door); key != 0) menuKey = key;
    switch (door::UpperCase(menuKey)) {
      case 'R':
        ReadWall(door);
        break;
      case 'W':
        WriteEntry(door);
        break;
      case 'H':
        ShowAbout(door);
        break;
      default:
        break;
    }
  } while (door::UpperCase(menuKey) != 'Q');
}

}  // namespace wall
