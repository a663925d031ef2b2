#include "door/text/text.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(NameCaseTest, LowersAllButWordStarts) {
  const std::pair<const char*, const char*> cases[] = {
      {"JOHN SMITH", "John Smith"},
      {"JOHN  SMITH", "John  Smith"},
      {"mcdonald", "mcdonald"},
      {"O'NEIL", "O'neil"},
      {"", ""},
      {" AB", " Ab"},
      // GB2312 bytes are not letters.
      {"\xd5\xc5 ABC", "\xd5\xc5 Abc"},
      // A GBK trail byte in the letters' range is no letter: 王玥 stays, and the A
      // after it is lowered.
      {"\xcd\xf5\xab\x68", "\xcd\xf5\xab\x68"},
      {"X\x81\101A", "X\x81\101a"},  // \101: the trail byte 41h
  };
  for (auto [in, out] : cases) EXPECT_EQ(door::NameCase(in), out) << in;
}

TEST(UpperCaseTextTest, RaisesOnlyAsciiLetters) {
  EXPECT_EQ(door::UpperCaseText("abc xyz-09"), "ABC XYZ-09");
  EXPECT_EQ(door::UpperCaseText("\xe1\xe2\xc7\xeb"), "\xe1\xe2\xc7\xeb");
  // 王玥 a: the trail bytes F5 and 68 ('h') stay, the lone a is raised.
  EXPECT_EQ(door::UpperCaseText("\xcd\xf5\xab\x68 a"), "\xcd\xf5\xab\x68 A");
  EXPECT_EQ(door::UpperCaseText("\x81z"), "\x81z");  // one character, 亃
}

TEST(TrimTest, BlanksOnlyGoFromTheEndsAsked) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // text, without trailing blanks, without blanks at either end
      {"  a b  ", "  a b", "a b"}, {"ab", "ab", "ab"}, {"   ", "", ""}, {"", "", ""},
      {"\ta\t", "\ta\t", "\ta\t"},  // a tab is no blank
  };
  for (auto [text, trailing, both] : cases) {
    EXPECT_EQ(door::TrimTrailingBlanks(text), trailing) << text;
    EXPECT_EQ(door::TrimBlanks(text), both) << text;
  }
}

}  // namespace
