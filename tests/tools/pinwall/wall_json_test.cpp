#include "tools/pinwall/wall_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pinwall/wall_text.h"

namespace {

using wall::EntryBytes;
using wall::WallEntry;

// The copy takes its length from the argument, so pass at most five lines; a shorter list leaves
// the remaining lines empty.
WallEntry Entry(std::string name, std::vector<std::string> lines = {"", "", "", "", ""}) {
  WallEntry entry;
  entry.name = std::move(name);
  entry.date = "12-31-99";
  entry.time = "23:59";
  entry.place = "Northvale Harbor";
  std::copy(lines.begin(), lines.end(), entry.lines.begin());
  return entry;
}

// Comparing encoded records makes equality mean the same bytes on disk, lengths and padding
// included.
std::vector<EntryBytes> Encoded(const std::vector<WallEntry>& entries) {
  std::vector<EntryBytes> records;
  for (const WallEntry& entry : entries) records.push_back(wall::EncodeEntry(entry));
  return records;
}

// Out as JSON and back in: the same records, byte for byte.
TEST(WallJson, ExportThenImportGivesTheSameRecords) {
  const std::string full(80, 'x');
  std::vector<std::vector<WallEntry>> walls = {
      {},
      {Entry("John Smith", {"\xc4\xe3\xba\xc3", "", "plain", "", "five"})},  // 你好
      {Entry("Stray bytes", {"\xff\xa0 odd", "\xc4", "a\xc4", "\xa2\xa1 unassigned", ""})},
      // A typed TAB is the one control byte the door stores.
      {Entry("Tab", {"tab\there", "\"quote\" \\ slash /", "", "", ""})},
      {Entry(std::string(35, 'N'), {full, full, full, full, full})},
      {Entry("\xb3\xc2\xbd\xa8\xb9\xfa" + std::string(28, ' ') + "\xb3"),  // a cut character
       Entry("Second"), Entry("")},
  };
  WallEntry shortFields = Entry("Short fields");
  shortFields.place.clear();
  shortFields.date = "1";
  shortFields.time.clear();
  walls.push_back({shortFields});
  for (const std::vector<WallEntry>& wall : walls) {
    std::string json = pinwall::WallToJson(wall);
    SCOPED_TRACE(json);
    EXPECT_EQ(Encoded(pinwall::WallFromJson(json)), Encoded(wall));
  }
}

TEST(WallJson, TextsThatConvertAreUtf8AndTheOthersHex) {
  // The name converts from two-byte GB2312 to UTF-8. FF alone has no conversion, so it goes out as
  // a hex object, while 1B converts but needs a JSON escape.
  std::string json = pinwall::WallToJson(
      {Entry("\xc0\xee \xc0\xd7", {"\xc4\xe3\xba\xc3", "\xff", "\x1b", "", ""})});
  EXPECT_NE(json.find("\"name\": \"\xe6\x9d\x8e \xe9\x9b\xb7\""), std::string::npos);  // 李 雷
  EXPECT_NE(json.find("\"\xe4\xbd\xa0\xe5\xa5\xbd\""), std::string::npos);             // 你好
  EXPECT_NE(json.find("{\"hex\": \"ff\"}"), std::string::npos);
  EXPECT_NE(json.find("\"\\u001b\""), std::string::npos);
}

std::string Document(const std::string& entries) {
  return "{\"version\": 1, \"entries\": [" + entries + "]}";
}

// Both arguments are raw JSON with their own quotes, so a test can put an object or null where a
// string belongs.
std::string EntryJson(const std::string& name, const std::string& line1 = "\"\"") {
  return "{\"name\": " + name + ", \"date\": \"01-02-03\", \"time\": \"04:05\", \"place\": \"\", " +
         "\"lines\": [" + line1 + ", \"\", \"\", \"\", \"\"]}";
}

// GBK beyond GB2312, and A1A4 and A1AA as input methods type them, are text both ways.
TEST(WallJson, GbkTextIsUtf8BothWays) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xd6\xec\xe9\x46\xbb\xf9\xa1\xa4\xd5\xc5\xc8\xfd\xa1\xaa\xa1\xaa\xba\xc3",
       "朱镕基·张三——好"},
      {"A\xe9\x46\x86\xb4\x88\xd2\xab\x68"
       "B",
       "A镕喆堃玥B"},
  };
  for (const auto& [bytes, utf8] : cases) {
    std::string json = pinwall::WallToJson({Entry(bytes, {bytes, "", "", "", ""})});
    EXPECT_NE(json.find("\"name\": \"" + utf8 + "\""), std::string::npos) << json;
    std::vector<WallEntry> imported = pinwall::WallFromJson(json);  // typed back from UTF-8
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].name, bytes);
    EXPECT_EQ(imported[0].lines[0], bytes);
  }
}

// What the sysop's terminal is sent: the wall's own GBK, or GB2312's part of it.
TEST(WallText, ShownInTheTerminalsCharset) {
  using pinwall::TerminalCharset;
  const std::string text = "A\xe9\x46\xd6\xd0\xa1\xa4\x1b\xff";  // A镕中· ESC, a stray byte
  EXPECT_EQ(pinwall::DisplayText(text, TerminalCharset::Utf8), "A镕中·\\x1b\\xff");
  EXPECT_EQ(pinwall::DisplayText(text, TerminalCharset::Gbk),
            "A\xe9\x46\xd6\xd0\xa1\xa4\\x1b\\xff");
  EXPECT_EQ(pinwall::DisplayText(text, TerminalCharset::Gb2312), "A?\xd6\xd0\xa1\xa4\\x1b\\xff");
}

TEST(WallJson, ImportTakesHexAndUnicodeEscapes) {
  std::vector<WallEntry> entries =
      pinwall::WallFromJson(Document(EntryJson("\"\\u674e\"", "{\"hex\": \"FFa0\"}")));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "\xc0\xee");
  EXPECT_EQ(entries[0].lines[0], "\xff\xa0");
}

TEST(WallJson, ImportRejectsWhatIsNoWallWithThePlace) {
  std::string many;
  for (int n = 0; n < 21; ++n) many += (n ? "," : "") + EntryJson("\"W" + std::to_string(n) + "\"");
  // `at`: the text the fault is reported at (its first occurrence); empty for the end.
  struct Case {
    std::string document;
    std::string message;
    std::string at;
  };
  const Case cases[] = {
      {"{\"version\": 1, \"entries\": [", "unexpected end", ""},
      {"[]", "the wall must be an object", "[]"},
      {"{\"entries\": []}", "the wall: member \"version\" missing", "{"},
      {"{\"version\": 2, \"entries\": []}", "version 2 is not known", "2"},
      {"{\"version\": 1, \"entries\": [], \"x\": 0}", "the wall: unknown member \"x\"", "0}"},
      {"{\"version\": 1, \"entries\": {}}", "entries must be an array", "{}"},
      {Document(many), "21 entries, more than 20", "[{"},
      {Document("1"), "entry 1 must be an object", "1]"},
      {Document(EntryJson("\"" + std::string(36, 'n') + "\"")),
       "entry 1 name is 36 bytes, more than 35", "\"nn"},
      {Document(EntryJson("\"\\u674e" + std::string(34, 'n') + "\"")),
       "entry 1 name is 36 bytes, more than 35", "\"\\u674e"},
      {Document(EntryJson("\"\xf0\x9f\x98\x80\"")), "entry 1 name: a character GB2312 lacks",
       "\"\xf0"},
      {Document(EntryJson("\"a\"", "\"" + std::string(81, 'l') + "\"")),
       "entry 1 line 1 is 81 bytes, more than 80", "\"ll"},
      {Document(EntryJson("{\"hex\": \"f\"}")), "entry 1 name hex: odd number of digits", "\"f\""},
      {Document(EntryJson("{\"hex\": \"zz\"}")), "entry 1 name hex: not hexadecimal digits",
       "\"zz\""},
      {Document(EntryJson("{\"hex\": \"00\", \"x\": 1}")), "entry 1 name: unknown member \"x\"",
       "1}"},
      {Document(EntryJson("null")), "entry 1 name must be a string", "null"},
      {Document("{\"name\": \"a\"}"), "entry 1: member \"date\" missing", "{\"name\""},
      {Document(EntryJson("\"John\"") + "," + EntryJson("\"JOHN\"")),
       "entry 2: the same caller as entry 1", "{\"name\": \"JOHN\""},
      {Document("{\"name\": \"a\", \"date\": \"\", \"time\": \"\", \"place\": \"\", "
                "\"lines\": [\"\"]}"),
       "entry 1 lines: 1 lines instead of 5", "[\"\"]"},
      // Control bytes, which the door would send to every reader: as JSON escapes, as hex
      // (C1 too, where it is no part of a GB character), in any text.
      {Document(EntryJson("\"a\"", "\"\\u001b]52;c;UFdORUQ=\\u0007\"")),
       "entry 1 line 1: control byte 1b at byte 1, which a reader's terminal would act on",
       "\"\\u001b]52"},
      {Document(EntryJson("\"a\"", "{\"hex\": \"c4e39b324a\"}")),
       "entry 1 line 1: control byte 9b at byte 3, which a reader's terminal would act on",
       "{\"hex\": \"c4e3"},
      {Document(EntryJson("\"Mara\\u007f\"")),
       "entry 1 name: control byte 7f at byte 5, which a reader's terminal would act on", "\"Mara"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    try {
      pinwall::WallFromJson(c.document);
      ADD_FAILURE() << "accepted";
    } catch (const pinwall::JsonError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.position.line, 1u);
      EXPECT_EQ(error.position.column,
                c.at.empty() ? c.document.size() + 1 : c.document.find(c.at) + 1);
    }
  }
}

}  // namespace
