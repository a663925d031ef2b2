#include "door/session/terminal.h"

#include "charset/gbk.h"
#include "door/comm/port_front_end.h"
#include "door/screen/ansi_emulator.h"
#include "door/session/environment.h"
#include "door/session/session.h"
#include "door/session/status.h"
#include "door/session/sysop_keys.h"
#include "door/state/door.h"
#include "door/text/control_bytes.h"
#include "door/text/line_editor.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

pc::Console& Local(Door& door) {
  return door.pc.console();
}

// Without a local screen the cursor only moves, as if the text had been drawn.
void SkipLocalColumns(Door& door, size_t count) {
  pc::Console& console = Local(door);
  console.MoveCursor(console.CursorColumn() + static_cast<int>(count), console.CursorRow());
}

void DrawLocal(Door& door, std::string_view text) {
  if (door.config.switches.localScreenOff)
    SkipLocalColumns(door, text.size());
  else if (door.localScreen.localAnsiOn)
    EmulateAnsiText(door.ansi, door.pc.console(), text);
  else
    Local(door).Write(text);
}

// The four kinds of foreground the caller's terminal can be in.
enum ColourClass { kPlain, kBright, kBlinking, kBrightBlinking };

// Adds 2 for blinking and 1 for bright, which relies on the order of the enumerators: 12 gives
// kBright, 20 gives kBlinking and 28 gives kBrightBlinking.
ColourClass ClassOf(int colour) {
  return static_cast<ColourClass>((colour >= 16 ? 2 : 0) + ((colour & 0x0F) >= 8 ? 1 : 0));
}

// The SGR attributes that take the caller's foreground from `from` to `to`.
std::string_view SgrPrefix(int to, int from) {
  // A change that loses bright or blinking starts with 0 and sets again what stays, so 28 to 12
  // gives "0;1;", while 7 to 12 only adds "1;".
  static constexpr std::string_view kPrefix[4][4] = {
      // from: plain   bright    blinking  bright blinking
      {"", "0;", "0;", "0;"},      // to plain
      {"1;", "", "0;1;", "0;1;"},  // to bright
      {"5;", "0;5;", "", "0;5;"},  // to blinking
      {"1;5;", "5;", "1;", ""},    // to bright blinking
  };
  return kPrefix[ClassOf(to)][ClassOf(from)];
}

// The leading 0 clears the caller's background along with the attributes, so after such a prefix a
// background other than black has to be sent again.
bool IsResetPrefix(std::string_view prefix) {
  return prefix.starts_with("0;");
}

// PC colour order to ANSI colour order: red and blue swapped.
std::string ForegroundCode(int colour) {
  static constexpr int kCode[8] = {30, 34, 32, 36, 31, 35, 33, 37};
  return std::to_string(kCode[colour % 8]);
}

std::string BackgroundCode(int colour) {
  static constexpr int kCode[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  return std::to_string(kCode[colour % 8]);
}

constexpr std::string_view kSgrReset = "\x1b[0m";

// Today's terminals send DEL for their Backspace key, and no DOS caller sends it as text.
// The LF of a CR LF is no key (0, which the wait drops).
std::optional<uint8_t> ReadRemoteChar(Door& door) {
  if (!ByteAvailable(door)) return std::nullopt;
  uint8_t byte = ReadByte(door);
  return door.keyInput.remoteLineEnds.Take(byte == kDelete ? kBackspace : byte);
}

// F1-F10 go to the sysop-key handler; the key is whatever it leaves (usually 0).
uint8_t MapFunctionKey(Door& door, uint8_t code) {
  if (code < kFirstFunctionKey || code > kLastFunctionKey) return 0;
  uint8_t key = code;
  // Codes 59 to 68 become key numbers 1 to 10: F3 arrives as 61, and 61 - 59 + 1 is 3.
  HandleSysopKey(door, key, code - kFirstFunctionKey + 1);
  return key;
}

uint8_t ReadLocalKey(Door& door) {
  pc::Console& console = Local(door);
  uint8_t key = console.ReadKey();
  if (key == 0 && console.KeyPressed()) return MapFunctionKey(door, console.ReadKey());
  return door.keyInput.localLineEnds.Take(key);
}

uint8_t WaitForKey(Door& door) {
  SessionConfig& s = door.config;
  door.keyInput.waitCounter = 0;
  door.keyInput.lastKeyRemote = false;
  for (;;) {
    uint8_t candidate = 0;
    bool remote = false;
    if (!s.caller.localOnly) {
      if (!CarrierPresent(door)) HandleCarrierLoss(door);
      if (auto c = ReadRemoteChar(door)) {
        candidate = *c;
        remote = true;
        door.keyInput.lastKeyRemote = true;
      }
    }
    if (!remote && Local(door).KeyPressed()) candidate = ReadLocalKey(door);
    if (candidate == 0 && door.keyInput.waitCounter % 100 == 99) ReleaseTimeSlice(door);
    ++door.keyInput.waitCounter;
    if (s.control.statusLineOn) {
      if (door.keyInput.waitCounter == 1) UpdateStatusLine(door);
      if (door.keyInput.waitCounter > 1000) door.keyInput.waitCounter = 0;
    }
    if (candidate != 0) return candidate;
  }
}

std::string PopStackedInput(Door& door) {
  std::string& stacked = door.keyInput.stackedInput;
  size_t semicolon = stacked.find(';');
  std::string command = stacked.substr(0, semicolon);
  stacked = semicolon == std::string::npos ? std::string() : stacked.substr(semicolon + 1);
  return command;
}

}  // namespace

void SendRemote(Door& door, std::string_view text) {
  if (!CarrierPresent(door)) HandleCarrierLoss(door);
  SendBlock(door, text);
}

void PrintChar(Door& door, uint8_t c) {
  if (!door.config.caller.localOnly) SendByte(door, c);
  if (door.config.switches.localScreenOff)
    SkipLocalColumns(door, 1);
  else if (door.localScreen.localAnsiOn)
    EmulateAnsiChar(door.ansi, door.pc.console(), c);
  else
    Local(door).WriteChar(c);
}

void PrintRun(Door& door, std::string_view run) {
  if (!door.config.caller.localOnly) SendBlock(door, run);
  DrawLocal(door, run);
}

void Print(Door& door, std::string_view text) {
  if (!door.config.caller.localOnly) SendRemote(door, text);
  DrawLocal(door, text);
}

void PrintLine(Door& door, std::string_view text) {
  std::string line = std::string(text) + "\r\n";
  if (!door.config.caller.localOnly) SendRemote(door, line);
  if (door.config.switches.localScreenOff) {
    SkipLocalColumns(door, text.size());
    Local(door).NewLine();
  } else if (door.localScreen.localAnsiOn) {
    EmulateAnsiText(door.ansi, door.pc.console(), line);
  } else {
    Local(door).Write(text);
    Local(door).NewLine();
  }
}

void PrintAt(Door& door, int column, int row, std::string_view text) {
  MoveCursor(door, column, row);
  Print(door, text);
}

void MoveCursor(Door& door, int column, int row) {
  Local(door).MoveCursor(column, row);
  if (!door.config.caller.localOnly)
    SendRemote(door, "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f");
}

void ClearScreen(Door& door) {
  SessionConfig& s = door.config;
  // Today's terminals leave the cursor where it was on ESC[2J; ANSI.SYS homes it.
  if (!s.caller.localOnly) SendRemote(door, "\x1b[2J\x1b[H");
  if (s.switches.localScreenOff) {
    SetLocalForeground(door, s.control.statusFore);
    SetLocalBackground(door, s.control.statusBack);
  }
  Local(door).ClearWindow();
  if (s.switches.localScreenOff) ShowLocalScreenOff(door);
}

void ClearToEndOfLine(Door& door) {
  if (!door.config.caller.localOnly) SendRemote(door, "\x1b[K");
  Local(door).ClearToEndOfLine();
}

void SetLocalForeground(Door& door, int colour) {
  door.colours.localFore = static_cast<uint16_t>(colour);
  if (door.config.control.localColour) Local(door).SetTextColour(colour);
}

void SetLocalBackground(Door& door, int colour) {
  door.colours.localBack = static_cast<uint16_t>(colour);
  if (door.config.control.localColour) Local(door).SetTextBackground(colour);
}

void SetForeground(Door& door, int colour) {
  SessionConfig& s = door.config;
  if (colour < 0 || colour > 31 || colour == door.colours.currentFore) return;
  if (!s.switches.localScreenOff) SetLocalForeground(door, colour);
  if (!s.caller.localOnly) {
    if (colour == 7 && door.colours.currentBack == 0) {
      SendRemote(door, kSgrReset);
    } else {
      std::string_view prefix = SgrPrefix(colour, door.colours.currentFore);
      std::string sgr = "\x1b[" + std::string(prefix) + ForegroundCode(colour);
      if (IsResetPrefix(prefix) && door.colours.currentBack != 0)
        sgr += ";" + BackgroundCode(door.colours.currentBack);
      SendRemote(door, sgr + "m");
    }
  }
  door.colours.currentFore = static_cast<uint8_t>(colour);
}

void SetBackground(Door& door, int colour) {
  SessionConfig& s = door.config;
  if (colour < 0 || colour > 7 || colour == door.colours.currentBack) return;
  if (!s.switches.localScreenOff) SetLocalBackground(door, colour);
  door.colours.currentBack = static_cast<uint8_t>(colour);
  if (!s.caller.localOnly) {
    if (door.colours.currentFore == 7 && colour == 0)
      SendRemote(door, kSgrReset);
    else
      SendRemote(door, "\x1b[" + BackgroundCode(colour) + "m");
  }
}

namespace {

// SetColor once the colours differ from the cache; kept apart, so that the usual call
// costs no more than its comparison.
[[gnu::noinline]] void ChangeColours(Door& door, int foreground, int background) {
  SessionConfig& s = door.config;
  if (foreground < 0 || foreground > 31 || background < 0 || background > 7) return;
  bool foreChanges = foreground != door.colours.currentFore;
  bool backChanges = background != door.colours.currentBack;
  if (!foreChanges) return SetBackground(door, background);
  if (!backChanges) return SetForeground(door, foreground);
  if (!s.switches.localScreenOff) {
    SetLocalForeground(door, foreground);
    SetLocalBackground(door, background);
  }
  if (!s.caller.localOnly) {
    if (foreground == 7 && background == 0) {
      SendRemote(door, kSgrReset);
    } else {
      std::string_view prefix = SgrPrefix(foreground, door.colours.currentFore);
      std::string sgr = "\x1b[" + std::string(prefix) + ForegroundCode(foreground);
      if (!(IsResetPrefix(prefix) && background == 0)) sgr += ";" + BackgroundCode(background);
      SendRemote(door, sgr + "m");
    }
  }
  door.colours.currentFore = static_cast<uint8_t>(foreground);
  door.colours.currentBack = static_cast<uint8_t>(background);
}

}  // namespace

void SetColor(Door& door, int foreground, int background) {
  // The usual call, before every byte of a screen: nothing changes.
  if (foreground == door.colours.currentFore && background == door.colours.currentBack) return;
  ChangeColours(door, foreground, background);
}

std::string NumberToText(int32_t value) {
  return std::to_string(value);
}

uint8_t GetNewKey(Door& door) {
  for (;;) {
    uint8_t key = WaitForKey(door);
    if (key != 1 && key != 14) return key;
  }
}

// Like the PC's keyboard buffer, the keys kept have a limit: a caller who floods the
// door loses what comes past it, and the door's memory stays as it is.
constexpr size_t kMostKeysKept = 256;

void KeepKeyForLater(Door& door, uint8_t key) {
  if (door.keyInput.typedAhead.size() < kMostKeysKept)
    door.keyInput.typedAhead.push_back({key, door.keyInput.lastKeyRemote});
}

uint8_t GetKey(Door& door) {
  std::deque<TypedKey>& kept = door.keyInput.typedAhead;
  if (kept.empty()) return GetNewKey(door);
  TypedKey typed = kept.front();
  kept.pop_front();
  door.keyInput.lastKeyRemote = typed.remote;
  return typed.key;
}

bool KeyWaiting(Door& door) {
  return (!door.config.caller.localOnly && ByteAvailable(door)) || Local(door).KeyPressed();
}

namespace {

std::string ReadTypedLine(Door& door, size_t longest) {
  LineEditor editor(longest);
  for (;;) {
    LineEditor::Step step = editor.Take(GetKey(door));
    if (step.ended) return editor.line();
    if (!step.echo.empty()) Print(door, step.echo);
  }
}

}  // namespace

std::string ReadLine(Door& door, size_t longest) {
  std::string line = PopStackedInput(door);
  if (!line.empty()) {
    line.resize(gbk::WholeCharactersWithin(line, longest));
    Print(door, line);
  } else {
    line = ReadTypedLine(door, longest);
    if (line.find(';') != std::string::npos) {
      door.keyInput.stackedInput = line;
      line = PopStackedInput(door);
    }
  }
  PrintLine(door, "");
  return line;
}

namespace {

// The sysop may hold a running session at a local line for long: the caller may hang up
// or his time run out meanwhile.
void WatchSessionUntilLocalKey(Door& door) {
  while (!Local(door).KeyPressed()) {
    if (!door.config.caller.localOnly && !CarrierPresent(door)) HandleCarrierLoss(door);
    if (door.config.control.statusLineOn) EnforceTimeLimit(door);
    ReleaseTimeSlice(door);
  }
}

}  // namespace

std::string ReadLocalLine(Door& door, LocalLineWait wait, size_t longest) {
  pc::Console& console = Local(door);
  LineEditor editor(longest);
  for (;;) {
    if (wait == LocalLineWait::WholeSession) WatchSessionUntilLocalKey(door);
    uint8_t key = console.ReadKey();
    if (key == 0) {
      console.ReadKey();  // the scan code of an extended key
      continue;
    }
    key = door.keyInput.localLineEnds.Take(key);
    if (key == 0) continue;
    LineEditor::Step step = editor.Take(key);
    if (step.ended) break;
    console.Write(step.echo);
  }
  console.NewLine();
  return editor.line();
}

}  // namespace door
