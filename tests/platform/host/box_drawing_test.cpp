/*
 * Checks the two lookups that let GB2312 frames join where each character is drawn one column wide
 * but takes two. BoxArmsOf tells in which directions a character's line leaves it, and
 * SecondColumnOf gives what to draw in the column behind it. In these tables that is a line where
 * the character has a right arm, and a blank elsewhere.
 */
#include "platform/host/box_drawing.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(BoxDrawingTest, ArmsOfGb2312sBoxCharacters) {
  struct ArmsCase {
    char32_t character;
    bool up, right, down, left;
  };
  const ArmsCase cases[] = {
      {U'─', false, true, false, true}, {U'┃', true, false, true, false},
      {U'┏', false, true, true, false}, {U'┓', false, false, true, true},
      {U'┗', true, true, false, false}, {U'┛', true, false, false, true},
      {U'├', true, true, true, false},  {U'┫', true, false, true, true},
      {U'┬', false, true, true, true},  {U'┻', true, true, false, true},
      {U'╋', true, true, true, true},   {U'┭', false, true, true, true},   // mixed weights
      {U'┄', false, true, false, true}, {U'┋', true, false, true, false},  // dashed
  };
  for (const ArmsCase& c : cases) {
    std::optional<BoxArms> arms = BoxArmsOf(c.character);
    // The four checks below read through the optional, so a missing character must end the test.
    ASSERT_TRUE(arms.has_value()) << uint32_t{c.character};
    EXPECT_EQ(arms->up, c.up) << uint32_t{c.character};
    EXPECT_EQ(arms->right, c.right) << uint32_t{c.character};
    EXPECT_EQ(arms->down, c.down) << uint32_t{c.character};
    EXPECT_EQ(arms->left, c.left) << uint32_t{c.character};
  }
  // Box characters GB2312 lacks (double lines, rounded corners) and everything else.
  for (char32_t other : {U'═', U'╌', U'╭', U'■', U'A', U'\u24FF'})
    EXPECT_FALSE(BoxArmsOf(other).has_value()) << uint32_t{other};
}

// ┭ is heavy on the left and light on the right, so the light ─ follows it; ┮ is its mirror image
// and is followed by ━. Characters that are no box lines, such as ■ or α, get a blank.
TEST(BoxDrawingTest, TheSecondColumnRunsTheRightwardLineOn) {
  const std::pair<char32_t, char32_t> cases[] = {
      {U'━', U'━'}, {U'┏', U'━'}, {U'┗', U'━'}, {U'┣', U'━'}, {U'┳', U'━'}, {U'┻', U'━'},
      {U'╋', U'━'}, {U'─', U'─'}, {U'┌', U'─'}, {U'└', U'─'}, {U'├', U'─'}, {U'┼', U'─'},
      {U'┍', U'━'}, {U'┎', U'─'}, {U'┭', U'─'}, {U'┮', U'━'},  // the weight of the right arm
      {U'┄', U'┄'}, {U'┉', U'┉'},                              // dashes stay dashed
      {U'┓', U' '}, {U'┛', U' '}, {U'┃', U' '}, {U'│', U' '}, {U'┤', U' '}, {U'┫', U' '},
      {U'┆', U' '}, {U'■', U' '}, {U'α', U' '}, {U'“', U' '},
  };
  for (const auto& [character, second] : cases)
    EXPECT_EQ(SecondColumnOf(character), second) << uint32_t{character};
}

}  // namespace
}  // namespace host
