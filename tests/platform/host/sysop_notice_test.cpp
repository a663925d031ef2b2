#include "platform/host/sysop_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace host {
namespace {

// A terminal that shows plain ASCII gets one '?' for each other character.
TEST(SysopNoticeTest, AsciiOnlyKeepsAsciiAndMarksEveryOtherCharacterOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"Carrier Dropped, returning to BBS.", "Carrier Dropped, returning to BBS."},
      {"pinbod: 站长BBS!", "pinbod: ??BBS!"},  // three bytes each
      {"│ é 😀", "? ? ?"},                      // three, two and four bytes
      {"", ""},
  };
  for (const auto& [utf8, ascii] : cases) EXPECT_EQ(AsciiOnly(utf8), ascii) << utf8;
}

}  // namespace
}  // namespace host
