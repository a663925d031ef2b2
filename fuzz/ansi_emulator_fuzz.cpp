// The local ANSI interpreter on an arbitrary caller stream. The input's first byte picks
// the window: below 128 the session's (columns 1-80, rows 1-24), else one whose top left
// corner it gives, down to five columns wide. The stream goes once through
// EmulateAnsiText whole and once byte by byte through EmulateAnsiChar, as Print and
// PrintChar hand it on; both must leave the same screen, cursor, colours and state, the
// cursor inside the window and every cell outside it as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/screen/ansi_emulator.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::TestDoor;

constexpr uint8_t kUntouchedCell = 0xFA;

void SetWindow(TestDoor& t, uint8_t layout) {
  for (int row = 0; row < pc::VideoBios::kRows; ++row)
    for (int column = 0; column < pc::VideoBios::kColumns; ++column)
      t.machine.video().PutCell(row, column, kUntouchedCell, kUntouchedCell);
  if (layout < 128) {
    t.console().SetWindow(1, 1, 80, 24);
    return;
  }
  t.console().SetWindow(1 + (layout & 0x0F) * 5, 1 + ((layout >> 4) & 7) * 3, 80, 25);
  t.console().MoveCursor(1, 1);
}

bool SameState(const door::AnsiEmulator& a, const door::AnsiEmulator& b) {
  return a.inSequence == b.inSequence && a.escapeJustSeen == b.escapeJustSeen &&
         a.sequence == b.sequence && a.bold == b.bold && a.blink == b.blink &&
         a.currentForeground == b.currentForeground && a.savedColumn == b.savedColumn &&
         a.savedRow == b.savedRow && a.attributeTouched == b.attributeTouched &&
         a.foregroundSet == b.foregroundSet && a.backgroundSet == b.backgroundSet &&
         a.resetSeen == b.resetSeen;
}

bool SameScreen(TestDoor& a, TestDoor& b) {
  pc::VideoBios& left = a.machine.video();
  pc::VideoBios& right = b.machine.video();
  for (int row = 0; row < pc::VideoBios::kRows; ++row)
    for (int column = 0; column < pc::VideoBios::kColumns; ++column)
      if (left.CharacterAt(row, column) != right.CharacterAt(row, column) ||
          left.AttributeAt(row, column) != right.AttributeAt(row, column))
        return false;
  return a.console().CursorColumn() == b.console().CursorColumn() &&
         a.console().CursorRow() == b.console().CursorRow() &&
         a.console().textAttribute() == b.console().textAttribute();
}

bool StaysInWindow(TestDoor& t) {
  pc::Console& console = t.console();
  int width = console.windowRight() - console.windowLeft() + 1;
  int height = console.windowBottom() - console.windowTop() + 1;
  if (console.CursorColumn() < 1 || console.CursorColumn() > width || console.CursorRow() < 1 ||
      console.CursorRow() > height)
    return false;
  for (int row = 1; row <= pc::VideoBios::kRows; ++row)
    for (int column = 1; column <= pc::VideoBios::kColumns; ++column) {
      bool inside = column >= console.windowLeft() && column <= console.windowRight() &&
                    row >= console.windowTop() && row <= console.windowBottom();
      if (!inside && (t.machine.video().CharacterAt(row - 1, column - 1) != kUntouchedCell ||
                      t.machine.video().AttributeAt(row - 1, column - 1) != kUntouchedCell))
        return false;
    }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  TestDoor whole, byBytes;
  SetWindow(whole, data[0]);
  SetWindow(byBytes, data[0]);
  door::EmulateAnsiText(whole.door.ansi, whole.door.pc.console(), stream);
  for (char c : stream)
    door::EmulateAnsiChar(byBytes.door.ansi, byBytes.door.pc.console(), static_cast<uint8_t>(c));

  if (!SameState(whole.door.ansi, byBytes.door.ansi) || !SameScreen(whole, byBytes) ||
      !StaysInWindow(whole))
    std::abort();
  return 0;
}
