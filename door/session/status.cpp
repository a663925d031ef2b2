#include "door/session/status.h"

#include <string>
#include <string_view>

#include "door/door.h"
#include "door/screen/video.h"
#include "door/session/farewell.h"
#include "door/session/terminal.h"
#include "door/texts/texts.h"

namespace door {

namespace {

constexpr int kCountdownColumn = 74;
constexpr int kHardLimitMargin = 100;
constexpr int kTitleCentre = 40;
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
  return door.session.screenRows;
}

DoorWindowState EnterStatusRow(Door& door) {
  pc::Console& console = door.pc.console();
  DoorSession& s = door.session;
  DoorWindowState saved{console.CursorColumn(), console.CursorRow(), s.localFore, s.localBack,
                        console.textAttribute()};
  HideCursor(door);
  console.SetWindow(1, 1, pc::VideoBios::kColumns, StatusRow(door));
  SetLocalForeground(door, s.statusFore);
  SetLocalBackground(door, s.statusBack);
  return saved;
}

void LeaveStatusRow(Door& door, const DoorWindowState& saved) {
  pc::Console& console = door.pc.console();
  door.session.localFore = saved.localFore;
  door.session.localBack = saved.localBack;
  console.SetTextAttribute(saved.attribute);
  console.SetWindow(1, 1, pc::VideoBios::kColumns, StatusRow(door) - 1);
  console.MoveCursor(saved.column, saved.row);
  if (!door.session.localScreenOff) ShowCursor(door);
}

// Status text goes cell by cell from the cursor and stops at the right edge: a control
// byte in a name shows as its glyph, and nothing reaching the bottom right corner can
// scroll the whole screen.
void DrawOnStatusRow(Door& door, std::string_view text) {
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
  DoorSession& s = door.session;
  ClearStatusRowFrom(door, 1);
  DrawOnStatusRow(door, s.userFirstName + " " + s.userLastName);
  std::string title = std::string(door.program.title) + " - Node " + NumberToText(s.nodeNumber);
  door.pc.console().MoveCursor(kTitleCentre - static_cast<int>(title.size()) / 2, StatusRow(door));
  DrawOnStatusRow(door, title);
  s.statusDirty = false;
  s.lastShownSeconds = kForceDrawing;
}

// Minutes, ':' and the seconds as two digits; redrawn only when the seconds change.
void DrawCountdown(Door& door, int remaining, int seconds) {
  DoorSession& s = door.session;
  if (seconds == s.lastShownSeconds) return;
  ClearStatusRowFrom(door, kCountdownColumn);
  DrawOnStatusRow(
      door, NumberToText(remaining) + ":" + (seconds < 10 ? "0" : "") + NumberToText(seconds));
  s.lastShownSeconds = static_cast<uint16_t>(seconds);
}

HoursMinutesSeconds ElapsedSinceStart(Door& door) {
  pc::TimeOfDay now = door.pc.Now();
  const DoorSession& s = door.session;
  return ElapsedTime({now.hour, now.minute, now.second},
                     {s.startHour, s.startMinute, s.startSecond});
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

}  // namespace

HoursMinutesSeconds ElapsedTime(HoursMinutesSeconds now, HoursMinutesSeconds start) {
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
  const DoorSession& s = door.session;
  return s.minutesAllowed - WholeMinutes(ElapsedSinceStart(door)) + s.timeAdjust + kHardLimitMargin;
}

void UpdateStatusLine(Door& door) {
  DoorSession& s = door.session;
  DoorWindowState saved = EnterStatusRow(door);
  if (s.statusDirty) DrawNameAndTitle(door);
  HoursMinutesSeconds elapsed = ElapsedSinceStart(door);
  int allowed = s.minutesAllowed + s.timeAdjust;
  if (MinutesLeft(door) < 1) {
    // The closing empty line belongs in the door's window, not below the status row.
    LeaveStatusRow(door, saved);
    ShowCursor(door);
    PrintLine(door, "");
    EndProgramWithNote(door, 0, "time up",
                       "Time up: " + std::to_string(kHardLimitMargin) +
                           " minutes past the end of the caller's time (the hard limit).");
  }
  if (s.countdownOn) {
    int remaining = allowed - WholeMinutes(elapsed);
    if (remaining == 0)
      EndProgramWithNote(door, 0, "time up",
                         "Time up: the caller's time ran out (the countdown reached 0).");
    DrawCountdown(door, remaining, 60 - elapsed.seconds);
  }
  LeaveStatusRow(door, saved);
}

void ShowKeyHelpLine(Door& door) {
  DoorSession& s = door.session;
  s.lastShownSeconds = kForceDrawing;
  DoorWindowState saved = EnterStatusRow(door);
  ClearStatusRowFrom(door, 1);
  DrawOnStatusRow(door, KeyHelpText());
  LeaveStatusRow(door, saved);
  if (s.helpShown) s.statusDirty = true;
  s.helpShown = !s.helpShown;
}

}  // namespace door
