#include <gtest/gtest.h>

#include <optional>

#include "platform/host/charset.h"

namespace host {
namespace {

// Characters a terminal acts on instead of showing: C0, DEL and C1 controls, and the
// marks that hide text or reorder what follows them.
bool IsTerminalControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// Whatever two bytes a caller puts side by side on the screen, the character the sysop's
// view draws for them is one a terminal shows.
TEST(CharsetControlsTest, NoPairOfScreenBytesBecomesATerminalControl) {
  int characters = 0;
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      std::optional<char32_t> character = GbkPairToUnicode(lead, trail);
      if (!character) continue;
      ++characters;
      EXPECT_FALSE(IsTerminalControl(*character)) << lead << " " << trail;
    }
  }
  EXPECT_EQ(characters, 21791);  // all of GBK, as glibc has it
}

}  // namespace
}  // namespace host
