/*
 * Carries out the sysop's function keys. F1 and F10 work the same for every program; the other
 * numbers go to StandardKey or EmoticonKey, as door.program.keys says. The time keys and the
 * countdown switch only change fields, which UpdateStatusLine acts on at its next turn.
 */
#include "door/session/sysop_keys.h"

#include <string_view>

#include "door/door.h"
#include "door/session/chat.h"
#include "door/session/environment.h"
#include "door/session/farewell.h"
#include "door/session/help_window.h"
#include "door/session/status.h"
#include "door/session/terminal.h"
#include "door/text/control_bytes.h"
#include "door/texts/texts.h"

namespace door {

namespace {

constexpr int kMinutesPerTimeKey = 5;
constexpr int kAbortPauseMs = 500;

void StandardKey(Door& door, uint8_t& key, int number) {
  switch (number) {
    case 2:
      if (door.sysopKeys.inChat) return;  // a second F2 during a chat is ignored
      // Set around the whole chat, so that an F2 arriving while SysopChat runs cannot start a
      // second one inside it.
      door.sysopKeys.inChat = true;
      SysopChat(door);
      door.sysopKeys.inChat = false;
      // Replaces the 0 from HandleSysopKey, so the key wait ends and the program receives a key
      // after the chat.
      key = kCtrlC;
      return;
    case 3:
      PrintLine(door, ":-)");
      return;
    case 4:
      ShowHelpWindow(door);
      return;
    case 7:
      // Presses add up: two of them turn an allowance of 30 minutes into 40.
      door.time.timeAdjust = static_cast<int16_t>(door.time.timeAdjust + kMinutesPerTimeKey);
      return;
    case 8:
      door.time.timeAdjust = static_cast<int16_t>(door.time.timeAdjust - kMinutesPerTimeKey);
      return;
    default:
      return;  // F5, F6 and F9 do nothing
  }
}

// The first emoticon goes to the caller's top left corner (ESC [0;0f) while the local
// cursor, refusing column 0, stays put; each later one follows where the last ended.
void SendEmoticon(Door& door, std::string_view emoticon) {
  SysopKeyState& keys = door.sysopKeys;
  MoveCursor(door, keys.emoticonColumn, keys.emoticonRow);
  Print(door, emoticon);
  keys.emoticonColumn = static_cast<uint16_t>(door.pc.console().CursorColumn());
  keys.emoticonRow = static_cast<uint16_t>(door.pc.console().CursorRow());
}

void EmoticonKey(Door& door, int number) {
  static constexpr std::string_view kEmoticons[] = {":-)", ":-(", ":-D",   "^o^",
                                                    ":-<", ":-I", "@%&$%&"};  // F2-F8
  // F2 takes index 0 and F8 index 6, the last of the seven entries; the range check keeps other
  // numbers out of the array.
  if (number >= 2 && number <= 8) return SendEmoticon(door, kEmoticons[number - 2]);
  if (number == 9) door.statusLine.countdownOn = !door.statusLine.countdownOn;
}

}  // namespace

void HandleSysopKey(Door& door, uint8_t& key, int number) {
  // Cleared before any key is handled, so the scan code never reaches the program as typed input.
  key = 0;
  if (number == 1) return ShowKeyHelpLine(door);
  if (number == 10) {
    AnnounceSysopAbort(door);
    EndProgramWithNote(door, 0, "sysop abort", std::string(texts::kSysopAbort));
  }
  if (door.program.keys == SysopKeyTable::Standard)
    StandardKey(door, key, number);
  else
    EmoticonKey(door, number);
}

void AnnounceSysopAbort(Door& door) {
  PrintLine(door, "");
  PrintLine(door, "");
  SetColor(door, 15, 0);
  Print(door, texts::kSysopAbort);
  ReleaseTimeSlice(door);
  // Gives the message time to reach the caller before the program ends.
  door.pc.DelayMs(kAbortPauseMs);
  ReleaseTimeSlice(door);
}

}  // namespace door
