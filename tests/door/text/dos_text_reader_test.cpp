#include "door/text/dos_text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace {

using testing_support::ScratchDirectory;

class DosTextReaderTest : public testing::Test {
 protected:
  // Every line of `text`, read in blocks of `blockSize` bytes.
  std::vector<std::string> Lines(const std::string& text, size_t blockSize = 4) {
    ScratchDirectory::Write("text.txt", text);
    pc::DosFiles::Handle handle;
    EXPECT_EQ(files.OpenRead("text.txt", handle), 0);
    door::DosTextReader reader(files, handle, blockSize);
    std::vector<std::string> lines;
    for (std::string line; reader.NextLine(line);) lines.push_back(line);
    files.Close(handle);
    return lines;
  }

  ScratchDirectory directory;
  pc::DosFiles files;
};

TEST_F(DosTextReaderTest, CrLfALoneCrAndALoneLfEachEndALineAndSubEndsTheText) {
  using LineList = std::vector<std::string>;
  const std::pair<std::string, LineList> cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},  // CR, then CR LF
      {"a\n\rb", {"a", "", "b"}},    // LF, then a lone CR
      {"a\n\nb\r\n", {"a", "", "b"}},
      {"a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"a\x1a\r\nb", {"a"}},  // the line cut by SUB still counts
      {"\x1a"
       "a",
       {}},
      {"", {}},
      {"\r\n", {""}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(Lines(text), lines) << text;
}

// Windows editors begin a text with EF BB BF; a control file or drop file saved there
// must read as the same lines. A screen is sent as it is, the mark too.
TEST_F(DosTextReaderTest, AByteOrderMarkAtTheStartIsNoPartOfTheFirstLine) {
  using LineList = std::vector<std::string>;
  const std::string mark = "\xEF\xBB\xBF";
  const std::pair<std::string, LineList> cases[] = {
      {mark + "BBSTYPE DOORSYS\r\nFOSSIL\r\n", {"BBSTYPE DOORSYS", "FOSSIL"}},
      {mark + "\r\nCOM1:", {"", "COM1:"}},
      {mark, {}},
      {mark + mark + "a", {mark + "a"}},          // one mark is skipped, not two
      {"a\r\n" + mark + "b", {"a", mark + "b"}},  // only at the start
      {"\xEF\xBBx\r\n", {"\xEF\xBBx"}},           // not a whole mark
      {"\xEF\xBB", {"\xEF\xBB"}},
      {mark + "\x1a" + "after", {}},
  };
  for (size_t blockSize : {1, 3, 4, 512})
    for (const auto& [text, lines] : cases)
      EXPECT_EQ(Lines(text, blockSize), lines) << text << " in blocks of " << blockSize;

  ScratchDirectory::Write("screen.ans", mark + "a");
  pc::DosFiles::Handle handle;
  ASSERT_EQ(files.OpenRead("screen.ans", handle), 0);
  door::DosTextReader reader(files, handle);
  std::string bytes;
  while (std::optional<uint8_t> c = reader.NextByte()) bytes += static_cast<char>(*c);
  EXPECT_EQ(bytes, mark + "a");
  files.Close(handle);
}

TEST_F(DosTextReaderTest, ALineKeepsItsFirst255BytesAcrossBlocks) {
  std::string longLine(300, 'x');
  EXPECT_EQ(Lines(longLine + "\r\nend", 7),
            (std::vector<std::string>{std::string(255, 'x'), "end"}));
}

TEST_F(DosTextReaderTest, BytesComeWithTheirLineEndsUpToSub) {
  ScratchDirectory::Write("screen.ans",
                          "a\r\n\x1b[m\x1a"
                          "after");
  pc::DosFiles::Handle handle;
  ASSERT_EQ(files.OpenRead("screen.ans", handle), 0);
  door::DosTextReader reader(files, handle, 3);
  std::string bytes;
  while (std::optional<uint8_t> c = reader.NextByte()) bytes += static_cast<char>(*c);
  EXPECT_EQ(bytes, "a\r\n\x1b[m");
  EXPECT_FALSE(reader.NextByte());
  EXPECT_EQ(reader.error(), 0);
  files.Close(handle);
}

// Runs end after a line feed, before SUB and at the end of a block; the text is the
// same as byte by byte.
TEST_F(DosTextReaderTest, RunsEndAfterALineFeedBeforeSubAndWithTheBlock) {
  ScratchDirectory::Write("screen.ans",
                          "ab\ncdefg\nh\x1a"
                          "after");
  pc::DosFiles::Handle handle;
  ASSERT_EQ(files.OpenRead("screen.ans", handle), 0);
  door::DosTextReader reader(files, handle, 6);
  std::vector<std::string> runs;
  for (std::string_view run; !(run = reader.NextRun()).empty();) runs.emplace_back(run);
  EXPECT_EQ(runs, (std::vector<std::string>{"ab\n", "cde", "fg\n", "h"}));
  EXPECT_TRUE(reader.NextRun().empty());
  EXPECT_FALSE(reader.NextByte());
  files.Close(handle);
}

}  // namespace
