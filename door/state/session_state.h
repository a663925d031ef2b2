// The records a running session keeps besides its configuration, each for one part of
// the door layer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "door/text/line_ends.h"

namespace door {

// What the caller's terminal and the local console are believed to show.
struct ColourCache {
  uint8_t currentFore = 7, currentBack = 0;  // the caller's side
  uint8_t defaultFore = 7, defaultBack = 0;
  uint16_t localFore = 7, localBack = 0;  // last colours asked of the local console
};

// A key read from one side and kept for a later GetKey.
struct TypedKey {
  uint8_t key;
  bool remote;
};

// Key input from either side.
struct KeyInput {
  bool lastKeyRemote = false;
  std::string stackedInput;         // the ';'-stacked commands still to come
  uint32_t waitCounter = 0;         // passes of the key wait, for the status line's turn
  std::deque<TypedKey> typedAhead;  // keys a screen's display saw and left for later
  LineEnds remoteLineEnds, localLineEnds;
};

// The sysop's status line.
struct StatusLine {
  uint16_t lastShownSeconds = 999;
  bool statusDirty = true, countdownOn = true, helpShown = false;
  // The elapsed whole minutes at the countdown's last look; -1 when it has not looked
  // since it was switched on.
  int minutesAtLastLook = -1;
};

// When the session began, and the sysop's changes to the caller's time.
struct SessionTime {
  int16_t timeAdjust = 0;
  uint16_t startHour = 0, startMinute = 0, startSecond = 0;
};

// The local screen as the session set it up.
struct LocalScreen {
  uint16_t savedTextMode = 3;  // the video mode to restore on the way out
  uint8_t screenRows = 25;
  bool localAnsiOn = false;  // local output goes through the ANSI interpreter
};

// What the sysop's function keys keep between presses.
struct SysopKeyState {
  bool inChat = false;
  uint16_t emoticonColumn = 0, emoticonRow = 0;  // pinbodx: where the next emoticon goes
};

// The multitasker the door runs under, as detected at program start; the session start
// turns kDosWithNetwork into kDosFive unless a network idle is wanted.
enum MultitaskerKind : uint8_t {
  kNoMultitasker = 0,
  kDesqView = 1,
  kWindowsEnhanced = 2,
  kOs2 = 3,
  kWindowsNt = 4,
  kDosWithNetwork = 5,
  kDosFive = 6,
};

}  // namespace door
