/*
 * Drives the cursor and screen-save helpers on an emulated PC and reads the results back from its
 * video memory and console, so no real display is needed.
 */
#include "door/screen/video.h"

#include <gtest/gtest.h>

#include "tests/support/test_door.h"

namespace {

TEST(CursorShapeTest, FollowsTheAdapter) {
  const std::pair<pc::VideoAdapter, std::pair<int, int>> cases[] = {
      {pc::VideoAdapter::Colour, {6, 7}},
      {pc::VideoAdapter::Monochrome, {12, 13}},
      {pc::VideoAdapter::EgaMono, {12, 13}},
      {pc::VideoAdapter::Vga, {14, 15}},
  };
  for (auto [adapter, lines] : cases) {
    testing_support::ManualClock clock;
    pc::Machine machine(clock, nullptr, adapter);
    // Hiding comes first, so the visible cursor checked below is the work of ShowCursor and not
    // the machine's starting state.
    door::HideCursor(machine);
    EXPECT_FALSE(machine.video().cursorVisible());
    door::ShowCursor(machine);
    EXPECT_TRUE(machine.video().cursorVisible());
    EXPECT_EQ(machine.video().cursorStart(), lines.first);
    EXPECT_EQ(machine.video().cursorEnd(), lines.second);
  }
}

TEST(ScreenSaveTest, RestoreGivesBackScreenAndCursor) {
  testing_support::TestDoor t;
  t.console().Write("hello");
  t.console().MoveCursor(7, 3);
  door::ScreenSave saved;
  door::SaveScreen(t.machine, saved);
  auto before = t.machine.video().screen();

  // Disturbs what the save must bring back: clearing repaints 31 columns by 17 rows in background
  // 4, and writing moves the cursor away from column 7, row 3.
  t.console().SetWindow(30, 7, 60, 23);
  t.console().SetTextBackground(4);
  t.console().ClearWindow();
  t.console().Write("help window");
  t.console().SetWindow(1, 1, 80, 25);
  door::RestoreScreen(t.machine, saved);

  EXPECT_EQ(t.machine.video().screen(), before);
  EXPECT_EQ(t.console().CursorColumn(), 7);
  EXPECT_EQ(t.console().CursorRow(), 3);
}

}  // namespace
