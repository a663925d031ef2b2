#include "door/text/control_glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ControlsAsGlyphsTest, EveryControlByteOnItsOwnBecomesADot) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text ~", "plain text ~"},
      {"", ""},
      {"\x1b[2J\x07", ".[2J."},                               // ESC, BEL
      {std::string("a\0b", 3), "a.b"},                        // NUL
      {"\t\r\n\x7f", "...."},                                 // TAB, CR, LF and DEL too
      {"\x9b\x32J \x9d\x30;x\x9c \x80\x9f", ".2J .0;x. .."},  // C1 CSI, OSC, ST; both ends
      {"\xc4\xe3\xba\xc3", "\xc4\xe3\xba\xc3"},               // 你好 stays whole
      {"\xc4\x1b\xe3", "\xc4.\xe3"},                          // a lead byte before ESC: no pair
      {"\xa0\xff\xfe", "\xa0\xff\xfe"},                       // high bytes that are no controls
  };
  for (const auto& [stored, shown] : cases) EXPECT_EQ(door::ControlsAsGlyphs(stored), shown);
}

TEST(FindControlByteTest, GivesTheOffsetFromWhereAsked) {
  const std::string text = "ab\x1b\xc4\xe3\x9b";
  EXPECT_EQ(door::FindControlByte(text), 2u);
  EXPECT_EQ(door::FindControlByte(text, 3), 5u);
  EXPECT_EQ(door::FindControlByte(text, 6), std::string::npos);
  EXPECT_EQ(door::FindControlByte("\xc4\xe3"), std::string::npos);
}

}  // namespace
