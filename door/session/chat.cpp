#include "door/session/chat.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "charset/gbk.h"
#include "door/fixed_texts/texts.h"
#include "door/session/terminal.h"
#include "door/state/door.h"
#include "door/text/control_bytes.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

constexpr std::string_view kPrompt = "\xAF";  // code page 437 double arrow
constexpr int kBannerRow = 19;
constexpr int kFirstChatRow = 20;
constexpr int kLastRow = 24;
constexpr int kWrapAfterColumn = 75;
constexpr int kSysopColour = 11;   // light cyan
constexpr int kCallerColour = 14;  // yellow

int LocalColumn(Door& door) {
  return door.pc.console().CursorColumn();
}
int LocalRow(Door& door) {
  return door.pc.console().CursorRow();
}

void ClearRows(Door& door, int column, int fromRow, int toRow) {
  for (int row = fromRow; row <= toRow; ++row) {
    MoveCursor(door, column, row);
    ClearToEndOfLine(door);
  }
}

// A full chat area starts again at the top of the screen, marked by an arrow; higher up,
// a wrap is a plain new line.
void ScrollChat(Door& door, bool wrap) {
  if (LocalRow(door) > 9) {
    ClearRows(door, 1, 2, 10);
    MoveCursor(door, 1, 2);
    Print(door, texts::kChatArrow);
  } else if (wrap) {
    PrintLine(door, "");
  }
}

void EndChatLine(Door& door) {
  if (LocalRow(door) > 23) return ScrollChat(door, false);
  Print(door, "\n");
  if (LocalRow(door) == 22) ScrollChat(door, false);
  Print(door, kPrompt);
}

// Past column 75 the word being typed moves to the new line, unless the line has no
// blank yet. The moved word then starts a line of its own with no blank in it.
void WrapLine(Door& door, int& wrapColumn, const std::string& word) {
  if (wrapColumn == 0) return ScrollChat(door, true);
  for (int erase = LocalColumn(door) - wrapColumn; erase > 0; --erase) Print(door, "\b \b");
  ScrollChat(door, true);
  Print(door, word);
  wrapColumn = 0;
}

}  // namespace

void SysopChat(Door& door) {
  MoveCursor(door, 1, kBannerRow);
  SetColor(door, 0, 6);
  Print(door, texts::kChatBanner);
  ClearToEndOfLine(door);
  SetColor(door, 7, 0);
  ClearRows(door, 1, kFirstChatRow, kLastRow);
  MoveCursor(door, 1, kFirstChatRow);
  Print(door, kPrompt);
  SetForeground(door, kSysopColour);

  bool remoteSide = false;
  std::string word;
  std::string row;  // what was typed on the chat row, for Backspace to erase whole characters
  int wrapColumn = 0;
  for (uint8_t key = 0; key != kEscape;) {
    key = GetKey(door);
    bool remote = door.keyInput.lastKeyRemote;
    if (remote != remoteSide) {
      SetForeground(door, remote ? kCallerColour : kSysopColour);
      remoteSide = remote;
    }
    Print(door, std::string(1, static_cast<char>(key)));
    if (key == kBackspace) {
      // A two-byte character goes whole: both its bytes and its two columns.
      size_t size = std::max<size_t>(gbk::LastCharacterSize(row), 1);
      Print(door, size == 2 ? "\b  \b\b" : " \b");
      row.resize(row.size() - std::min(size, row.size()));
      word.resize(word.size() - std::min(size, word.size()));
    } else if (key == kCarriageReturn) {
      EndChatLine(door);
      wrapColumn = 0;
      word.clear();
      row.clear();
    } else {
      row += static_cast<char>(key);
      if (key == ' ') {
        wrapColumn = LocalColumn(door);
        word.clear();
      } else {
        word += static_cast<char>(key);
      }
    }
    if (LocalColumn(door) > kWrapAfterColumn) {
      row = wrapColumn == 0 ? std::string() : word;  // the word moves to the new row
      WrapLine(door, wrapColumn, word);
    }
  }
  SetColor(door, 7, 0);
  ClearRows(door, 1, kBannerRow, kLastRow);
}

}  // namespace door
