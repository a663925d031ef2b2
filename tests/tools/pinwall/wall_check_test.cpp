#include "tools/pinwall/wall_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wall/wall_file.h"

namespace {

std::string Record(const std::string& name) {
  wall::WallEntry entry;
  entry.name = name;
  entry.date = "01-02-03";
  entry.time = "04:05";
  entry.lines = {"one", "two", "", "", "five"};
  wall::EntryBytes bytes = wall::EncodeEntry(entry);
  return {bytes.begin(), bytes.end()};
}

std::string WallOf(int count) {
  std::string bytes;
  for (int n = 0; n < count; ++n) bytes += Record("Writer " + std::to_string(n));
  return bytes;
}

TEST(WallCheck, AWallAsTheDoorWritesItHasNoFaults) {
  for (int count : {0, 1, 20}) EXPECT_TRUE(pinwall::CheckWall(WallOf(count)).empty()) << count;
  // Leftovers after a field's text mean nothing.
  std::string leftovers = WallOf(2);
  leftovers[492 + 87 + 1 + 3] = 'x';
  leftovers[20] = '\xff';
  EXPECT_TRUE(pinwall::CheckWall(leftovers).empty());
  // The door keeps a typed TAB.
  std::string tab = Record("Tab Writer");
  tab[87] = 2;
  tab[88] = '\t';
  EXPECT_TRUE(pinwall::CheckWall(tab).empty());
}

TEST(WallCheck, ReportsEachKindOfBrokenWall) {
  std::string overLong = WallOf(3);
  overLong[492 * 1 + 0] = 36;        // entry 2 name
  overLong[492 * 2 + 45] = 6;        // entry 3 time
  overLong[492 * 2 + 411] = '\xff';  // entry 3 line 5
  // 你好 and DEL in a line, as a terminal's Backspace was stored; a name from a drop file.
  std::string controls = WallOf(2);
  controls.replace(492 + 87, 6, "\x05\xc4\xe3\xba\xc3\x7f");
  controls.replace(0, 4,
                   "\x03"
                   "a\x1b[");
  // A lead byte before a blank, one at a line's end; a C1 byte before 你.
  std::string halves = WallOf(3);
  halves.replace(492 + 87, 4, "\x03\xc4 a");
  halves.replace(492 * 2 + 87, 3, "\x02z\xc4");
  halves.replace(492 * 2 + 4 * 81 + 87, 4, "\x03\x80\xc4\xe3");
  std::string twice = WallOf(3) + Record("WRITER 1") + Record("writer 0") + Record("Writer 1");
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> faults;
  };
  const Case cases[] = {
      {"cut-off record",
       WallOf(2) + std::string(100, '\0'),
       {"length 1084 is not a multiple of 492: 100 bytes of a cut-off record at the end; "
        "pinwall trim drops them, keeping the 2 whole entries before them"}},
      {"a cut-off record after one entry",
       WallOf(1) + std::string(7, '\0'),
       {"length 499 is not a multiple of 492: 7 bytes of a cut-off record at the end; "
        "pinwall trim drops them, keeping the whole entry before them"}},
      {"only a cut-off record",
       std::string(491, '\0'),
       {"length 491 is not a multiple of 492: 491 bytes of a cut-off record at the end; "
        "pinwall trim drops them, leaving an empty wall"}},
      {"length bytes over the capacity",
       overLong,
       {"entry 2: name length 36, more than its capacity of 35",
        "entry 3: time length 6, more than its capacity of 5",
        "entry 3: line 5 length 255, more than its capacity of 80"}},
      {"control bytes",
       controls,
       {"entry 1: control bytes in name (a\\x1b[)",
        "entry 2: control bytes in line 1 (你好\\x7f)"}},
      {"half characters and C1 bytes",
       halves,
       {"entry 2: half a character in line 1 (\\xc4 a)",
        "entry 3: half a character in line 1 (z\\xc4)",
        "entry 3: control bytes in line 5 (\\x80你)"}},
      {"more than 20 entries", WallOf(25), {"25 entries, more than the 20 the door keeps"}},
      {"a caller twice",
       twice,
       {"entry 4: the same caller as entry 2 (WRITER 1); the door only ever finds the first",
        "entry 5: the same caller as entry 1 (writer 0); the door only ever finds the first",
        "entry 6: the same caller as entry 2 (Writer 1); the door only ever finds the first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pinwall::CheckWall(c.bytes), c.faults);
  }
}

TEST(WallCheck, CallersCompareAsTheDoorComparesThem) {
  EXPECT_TRUE(pinwall::SameCaller("John Smith", "JOHN SMITH"));
  EXPECT_FALSE(pinwall::SameCaller("John Smith", "John Smith "));
  EXPECT_TRUE(pinwall::SameCaller("\xc0\xee", "\xc0\xee"));
  EXPECT_FALSE(pinwall::SameCaller("\xc0\xee", "\xc0\xce"));  // GB2312 bytes match exactly
  // A name cut to the field compares as stored, as the door's lookup reads it.
  std::string record = Record("Cut");
  record[0] = 40;
  std::vector<std::string> faults = pinwall::CheckWall(record + Record(record.substr(1, 35)));
  // The over-long name, the same name stored with its padding (which is control bytes),
  // and the two taken for one caller.
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[2].substr(0, 36), "entry 2: the same caller as entry 1 ");
}

}  // namespace
