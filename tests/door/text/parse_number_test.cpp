#include "door/text/parse_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ParseNumberTest, DecimalHexadecimalAndEverythingElseIsZero) {
  const std::pair<const char*, int32_t> cases[] = {
      {"45", 45},
      {"   45", 45},
      {"+7", 7},
      {"-12", -12},
      {"$3F8", 0x3F8},
      {"$2e8", 0x2E8},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"99999999999999999999", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"$", 0},
      {"45 ", 0},
      {"4 5", 0},
      {"0x2E8", 0},
      {"$0x2E8", 0},
      {"12a", 0},
      {"$G", 0},
      {"3540.00", 0},
  };
  for (auto [text, value] : cases) EXPECT_EQ(door::ParseNumber(text), value) << '"' << text << '"';
}

// The same rule, with a text that is no number told from one that reads 0.
TEST(ReadNumberTest, NothingForATextThatIsNoNumber) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"0", 0},
      {"-0", 0},
      {"$0", 0},
      {" 45", 45},
      {"-$10", -16},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"45 ", std::nullopt},
      {"$", std::nullopt},
      {"2147483648", std::nullopt},
  };
  for (auto [text, value] : cases) EXPECT_EQ(door::ReadNumber(text), value) << '"' << text << '"';
}

}  // namespace
