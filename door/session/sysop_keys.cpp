#include "door/session/sysop_keys.h"

#include <optional>
#include <string_view>

#include "door/fixed_texts/texts.h"
#include "door/session/chat.h"
#include "door/session/environment.h"
#include "door/session/help_window.h"
#include "door/session/status.h"
#include "door/session/terminal.h"
#include "door/state/door.h"
#include "door/state/end_program.h"
#include "door/text/control_bytes.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

constexpr int kMinutesPerTimeKey = 5;
constexpr int kAbortPauseMs = 500;

void StandardKey(Door& door, uint8_t& key, int number) {
  switch (number) {
    case 2:
      if (door.sysopKeyState.inChat) return;  // a second F2 during a chat is ignored
      door.sysopKeyState.inChat = true;
      SysopChat(door);
      door.sysopKeyState.inChat = false;
      key = kCtrlC;
      return;
    case 3:
      PrintLine(door, ":-)");
      return;
    case 4:
      ShowHelpWindow(door);
      return;
    case 7:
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
  SysopKeyState& keys = door.sysopKeyState;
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

// Whether key `number` can act where no key wait runs: F2's chat hands the program a
// key, and what goes to the caller needs a line that takes it.
bool ActsInPassing(const Door& door, int number, bool lineTakesOutput) {
  if (door.program.sysopKeyTable == SysopKeyTable::Emoticon)
    return number == 1 || number == 9 || number == 10 || lineTakesOutput;
  if (number == 2) return false;
  return (number != 3 && number != 4) || lineTakesOutput;
}

[[noreturn]] void AbortOnLocalScreen(Door& door) {
  pc::Console& console = door.pc.console();
  console.NewLine();
  console.Write(texts::kSysopAbort);
  EndProgramWithNote(door, 0, "sysop abort", std::string(texts::kSysopAbort));
}

}  // namespace

void HandleSysopKey(Door& door, uint8_t& key, int number) {
  key = 0;
  if (number == 1) return ShowKeyHelpLine(door);
  if (number == 10) {
    AnnounceSysopAbort(door);
    EndProgramWithNote(door, 0, "sysop abort", std::string(texts::kSysopAbort));
  }
  if (door.program.sysopKeyTable == SysopKeyTable::Standard)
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

void ServeSysopKeysInPassing(Door& door, bool lineTakesOutput) {
  pc::Console& console = door.pc.console();
  while (console.KeyPressed() && console.KeyAhead(0) == 0) {
    std::optional<uint8_t> scan = console.KeyAhead(1);
    if (!scan) return;  // a lone 0 is the key wait's to drop
    int number = *scan - kFirstFunctionKey + 1;
    bool functionKey = *scan >= kFirstFunctionKey && *scan <= kLastFunctionKey;
    if (functionKey && !ActsInPassing(door, number, lineTakesOutput)) return;
    console.ReadKey();
    console.ReadKey();
    if (!functionKey) continue;  // other extended keys mean nothing to the door
    if (number == 10 && !lineTakesOutput) AbortOnLocalScreen(door);
    uint8_t key = *scan;
    HandleSysopKey(door, key, number);
  }
}

}  // namespace door
