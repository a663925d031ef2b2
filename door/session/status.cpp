#include "door/session/status.h"

#include <string>
#include <string_view>

#include "door/fixed_texts/texts.h"
#include "door/screen/video.h"
#include "door/session/terminal.h"
#include "door/state/door.h"
#include "door/state/end_program.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

constexpr int kCountdownColumn = 74;
constexpr int kHardLimitMargin = 100;
constexpr int kTitleCentre = 40;
// No seconds value can reach this, so storing it in lastShownSeconds makes the next DrawCountdown
// draw.
constexpr uint16_t kForceDrawing = 999;
constexpr char kHelpSeparator = '\xB3';  // code page 437 vertical line

// What a drawing on the status row takes over and gives back: the door's cursor and
// colours (the exact console attribute, which the ANSI interpreter may have set).
struct DoorWindowState {
  int column, row;
  uint16_t localFore, localBack;
  uint8_t attribute;
};

int StatusRow(const Door& door) {
  return door.localScreen.screenRows;
}

DoorWindowState EnterStatusRow(Door& door) {
  pc::Console& console = door.pc.console();
  SessionConfig& s = door.config;
  DoorWindowState saved{console.CursorColumn(), console.CursorRow(), door.colours.localFore,
                        door.colours.localBack, console.textAttribute()};
  HideCursor(door.pc);
  console.SetWindow(1, 1, pc::VideoBios::kColumns, StatusRow(door));
  SetLocalForeground(door, s.control.statusFore);
  SetLocalBackground(door, s.control.statusBack);
  return saved;
}

void LeaveStatusRow(Door& door, const DoorWindowState& saved) {
  pc::Console& console = door.pc.console();
  door.colours.localFore = saved.localFore;
  door.colours.localBack = saved.localBack;
  console.SetTextAttribute(saved.attribute);
  console.SetWindow(1, 1, pc::VideoBios::kColumns, StatusRow(door) - 1);
  console.MoveCursor(saved.column, saved.row);
  if (!door.config.switches.localScreenOff) ShowCursor(door.pc);
}

// Status text goes cell by cell from the cursor and stops at the right edge: a control
// byte in a name shows as its glyph, and nothing reaching the bottom right corner can
// scroll the whole screen.
void DrawOnStatusRow(Door& door, std::string_view text) {
  // The starting cell comes from the video cursor, so the caller has to place the console cursor
  // first, as ClearStatusRowFrom does.
  pc::VideoBios& video = door.pc.video();
  int row = video.cursorRow();
  int column = video.cursorColumn();
  uint8_t attribute = door.pc.console().textAttribute();
  for (char c : text) {
    if (column >= pc::VideoBios::kColumns) return;
    video.PutCell(row, column++, static_cast<uint8_t>(c), attribute);
  }
}

void ClearStatusRowFrom(Door& door, int column) {
  pc::Console& console = door.pc.console();
  console.MoveCursor(column, StatusRow(door));
  console.ClearToEndOfLine();
  console.MoveCursor(column, StatusRow(door));
}

void DrawNameAndTitle(Door& door) {
  SessionConfig& s = door.config;
  ClearStatusRowFrom(door, 1);
  DrawOnStatusRow(door, s.caller.userFirstName + " " + s.caller.userLastName);
  std::string title =
      std::string(door.program.title) + " - Node " + NumberToText(s.switches.nodeNumber);
  door.pc.console().MoveCursor(kTitleCentre - static_cast<int>(title.size()) / 2, StatusRow(door));
  DrawOnStatusRow(door, title);
  door.statusLine.statusDirty = false;
  door.statusLine.lastShownSeconds = kForceDrawing;
}

// Minutes, ':' and the seconds as two digits; redrawn only when the seconds change.
void DrawCountdown(Door& door, int remaining, int seconds) {
  if (seconds == door.statusLine.lastShownSeconds) return;
  ClearStatusRowFrom(door, kCountdownColumn);
  DrawOnStatusRow(
      door, NumberToText(remaining) + ":" + (seconds < 10 ? "0" : "") + NumberToText(seconds));
  door.statusLine.lastShownSeconds = static_cast<uint16_t>(seconds);
}

HoursMinutesSeconds ElapsedSinceStart(Door& door) {
  pc::TimeOfDay now = door.pc.Now();
  return ElapsedTime({now.hour, now.minute, now.second},
                     {door.time.startHour, door.time.startMinute, door.time.startSecond});
}

int WholeMinutes(const HoursMinutesSeconds& span) {
  return 60 * span.hours + span.minutes;
}

std::string KeyHelpText() {
  std::string text;
  for (std::string_view part : {texts::kKeyHelpF1, texts::kKeyHelpF2, texts::kKeyHelpF7,
                                texts::kKeyHelpF8, texts::kKeyHelpF10}) {
    text += part;
    text += kHelpSeparator;
  }
  return text;
}

[[noreturn]] void EndAtHardLimit(Door& door) {
  EndProgramWithNote(door, 0, "time up",
                     "Time up: " + std::to_string(kHardLimitMargin) +
                         " minutes past the end of the caller's time (the hard limit).");
}

// The countdown ends the session when it reads 0, or when, with the allowance as it is
// now, it read more than 0 at its last look and reads less now, so only time brought
// it past 0 while nobody looked (a stall, a stopped process). A remainder the sysop took
// below 0, one below 0 from the start and a countdown switched off are left to the hard
// limit; switched off, it forgets its last look.
void LookAtCountdown(Door& door, int allowed, int elapsedMinutes) {
  StatusLine& status = door.statusLine;
  if (!status.countdownOn) {
    status.minutesAtLastLook = -1;
    return;
  }
  int remaining = allowed - elapsedMinutes;
  bool passedUnseen =
      status.minutesAtLastLook >= 0 && allowed - status.minutesAtLastLook > 0 && remaining < 0;
  status.minutesAtLastLook = elapsedMinutes;
  if (remaining == 0)
    EndProgramWithNote(door, 0, "time up",
                       "Time up: the caller's time ran out (the countdown reached 0).");
  if (passedUnseen)
    EndProgramWithNote(door, 0, "time up",
                       "Time up: the caller's time ran out while the door was held up (the "
                       "countdown passed 0).");
}

}  // namespace

HoursMinutesSeconds ElapsedTime(HoursMinutesSeconds now, HoursMinutesSeconds start) {
  // Start 23:50:00 and now 0:10:00: the hour becomes 24, the span is 87000 - 85800 = 1200 seconds,
  // and the result is 20 minutes.
  if (now.hours < start.hours) now.hours += 24;
  int span = (now.hours * 3600 + now.minutes * 60 + now.seconds) -
             (start.hours * 3600 + start.minutes * 60 + start.seconds);
  HoursMinutesSeconds elapsed;
  elapsed.hours = span / 3600;
  span -= 3600 * elapsed.hours;
  elapsed.minutes = span / 60;
  elapsed.seconds = span - 60 * elapsed.minutes;
  return elapsed;
}

int MinutesLeft(Door& door) {
  const SessionConfig& s = door.config;
  return s.caller.minutesAllowed - WholeMinutes(ElapsedSinceStart(door)) + door.time.timeAdjust +
         kHardLimitMargin;
}

void UpdateStatusLine(Door& door) {
  SessionConfig& s = door.config;
  DoorWindowState saved = EnterStatusRow(door);
  if (door.statusLine.statusDirty) DrawNameAndTitle(door);
  HoursMinutesSeconds elapsed = ElapsedSinceStart(door);
  int allowed = s.caller.minutesAllowed + door.time.timeAdjust;
  if (MinutesLeft(door) < 1) {
    // The closing empty line belongs in the door's window, not below the status row.
    LeaveStatusRow(door, saved);
    ShowCursor(door.pc);
    PrintLine(door, "");
    EndAtHardLimit(door);
  }
  LookAtCountdown(door, allowed, WholeMinutes(elapsed));
  if (door.statusLine.countdownOn)
    DrawCountdown(door, allowed - WholeMinutes(elapsed), 60 - elapsed.seconds);
  LeaveStatusRow(door, saved);
}

void EnforceTimeLimit(Door& door) {
  if (MinutesLeft(door) < 1) EndAtHardLimit(door);
  LookAtCountdown(door, door.config.caller.minutesAllowed + door.time.timeAdjust,
                  WholeMinutes(ElapsedSinceStart(door)));
}

void ShowKeyHelpLine(Door& door) {
  StatusLine& status = door.statusLine;
  // The help text is about to replace the countdown, so the next update has to draw it again over
  // the right end of the row.
  status.lastShownSeconds = kForceDrawing;
  DoorWindowState saved = EnterStatusRow(door);
  ClearStatusRowFrom(door, 1);
  DrawOnStatusRow(door, KeyHelpText());
  LeaveStatusRow(door, saved);
  // helpShown still tells the state before this key press. On the second press the help is drawn
  // once more, and statusDirty lets the next UpdateStatusLine put name and title over it.
  if (status.helpShown) status.statusDirty = true;
  status.helpShown = !status.helpShown;
}

}  // namespace door
