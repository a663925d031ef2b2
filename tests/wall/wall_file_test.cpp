#include "wall/wall_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "door/text/text.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TestDoor;
using wall::EntryBytes;
using wall::WallEntry;

// Valid for 0 to 99: 7 gives "07". From 100 on the first character is no longer a digit.
std::string TwoDigits(int n) {
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Record n of a prepared wall, written by "Writer nn".
WallEntry Writer(int n) {
  WallEntry entry;
  entry.name = "Writer " + TwoDigits(n);
  entry.date = "01-02-03";
  entry.time = "04:05";
  entry.place = "Somewhere";
  entry.lines = {"first line of " + entry.name, "", "third", "", "fifth"};
  return entry;
}

std::string ReadFile(const std::string& path) {
  return testing_support::ScratchDirectory::Read(path);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  testing_support::ScratchDirectory::Write(path, bytes);
}

// Keeps the whole record, zero bytes included, so that it can be compared with or appended to file
// contents.
std::string Bytes(const EntryBytes& record) {
  return {record.begin(), record.end()};
}

// Record 0 comes first, which is the newest place on a wall. The writers' names stay distinct up
// to a count of 100.
std::string WallOf(int count) {
  std::string bytes;
  for (int n = 0; n < count; ++n) bytes += Bytes(wall::EncodeEntry(Writer(n)));
  return bytes;
}

std::vector<EntryBytes> Records(const std::string& bytes) {
  // The division drops an incomplete tail: 1084 bytes give 2 records. Where a tail matters, the
  // size has to be checked separately, as WholeWall does first.
  std::vector<EntryBytes> records(bytes.size() / wall::kEntrySize);
  for (size_t i = 0; i < records.size(); ++i)
    std::copy_n(bytes.begin() + i * wall::kEntrySize, wall::kEntrySize, records[i].begin());
  return records;
}

// Every length byte within its field: offset and capacity of the nine fields.
bool WellFormed(const EntryBytes& record) {
  // Each field is a length byte followed by its capacity, so an offset is the previous offset plus
  // capacity plus 1: 0 + 35 + 1 = 36, 36 + 8 + 1 = 45. The last one ends at 411 + 80 + 1 = 492,
  // the size of a record.
  const std::pair<size_t, size_t> fields[] = {{0, 35},   {36, 8},   {45, 5},   {51, 35}, {87, 80},
                                              {168, 80}, {249, 80}, {330, 80}, {411, 80}};
  for (auto [offset, capacity] : fields)
    if (record[offset] > capacity) return false;
  return true;
}

// What a whole wall must always be: whole records, well formed, no caller twice.
testing::AssertionResult WholeWall(const std::string& bytes) {
  // An empty file passes, since a wall may have no entries.
  if (bytes.size() % wall::kEntrySize != 0)
    return testing::AssertionFailure() << "size " << bytes.size();
  std::set<std::string> names;
  for (const EntryBytes& record : Records(bytes)) {
    if (!WellFormed(record)) return testing::AssertionFailure() << "malformed record";
    // Callers are matched without regard to ASCII case, so "John" and "JOHN" would be the same
    // caller twice.
    std::string name = door::UpperCaseText(wall::DecodeEntry(record).name);
    if (!names.insert(name).second) return testing::AssertionFailure() << name << " twice";
  }
  return testing::AssertionSuccess();
}

// How the write path's calls went for a caller who agrees to save: the program's exit
// status (0 unless it ended) and the first step that failed (an empty file and 0 when the
// entry was saved).
struct SaveOutcome {
  int exitStatus = 0;
  wall::FileResult failure;
};

SaveOutcome TrySave(TestDoor& t, const std::string& first, const std::string& last,
                    const std::string& line) {
  t.door.config.caller.userFirstName = first;
  t.door.config.caller.userLastName = last;
  SaveOutcome outcome;
  outcome.exitStatus = t.machine.RunProgram([&] {
    wall::WallFile wall(t.door.pc.files());
    wall::CallerLookup lookup;
    outcome.failure = wall::PrepareSave(t.door, wall, lookup);
    if (outcome.failure.error != 0) return;
    WallEntry entry = wall::EntryToWrite(t.door, lookup);
    entry.lines[0] = line;
    outcome.failure = wall::SaveEntry(t.door, wall, entry);
  });
  return outcome;
}

// The exit status when the program ended, else the error number of the write path's
// failure; 0 when the entry was saved.
int SaveAs(TestDoor& t, const std::string& first, const std::string& last,
           const std::string& line) {
  SaveOutcome outcome = TrySave(t, first, last, line);
  return outcome.exitStatus != 0 ? outcome.exitStatus : outcome.failure.error;
}

// Runs `work` in a child process and returns its exit status (-1 when it did not exit).
int InChild(const std::function<int()>& work) {
  pid_t child = fork();
  // _exit keeps the child from returning into the test and from running exit handlers or flushing
  // buffers copied from the parent.
  if (child == 0) _exit(work());
  int status = 0;
  // A failed fork and a child ended by a signal both give -1, which no test expects as a status.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Each test in a fresh node directory of its own.
class WallFileTest : public testing::Test {
 protected:
  // A fixed moment, so saved entries must be stamped 12-31-99 and 23:59.
  void SetUp() override { t.clock.now = {1999, 12, 31, 23, 59, 30, 0}; }

  testing_support::ScratchDirectory directory;
  TestDoor t;
};

TEST(WallEntry, EncodesToTheExactRecordBytes) {
  WallEntry entry;
  entry.name = "John Smith";
  entry.date = "12-31-99";
  entry.time = "23:59";
  entry.place = "Northvale Harbor";
  entry.lines = {"one", "", "\xc4\xe3\xba\xc3", "", "five"};  // line 3 reads 你好
  EntryBytes bytes = wall::EncodeEntry(entry);

  std::string expected(492, '\0');
  auto put = [&](size_t offset, const std::string& text) {
    expected[offset] = static_cast<char>(text.size());
    expected.replace(offset + 1, text.size(), text);
  };
  put(0, "John Smith");
  put(36, "12-31-99");
  put(45, "23:59");
  put(51, "Northvale Harbor");
  put(87, "one");
  put(249, "\xc4\xe3\xba\xc3");
  put(411, "five");
  EXPECT_EQ(Bytes(bytes), expected);

  WallEntry decoded = wall::DecodeEntry(bytes);
  EXPECT_EQ(decoded.name, entry.name);
  EXPECT_EQ(decoded.date, entry.date);
  EXPECT_EQ(decoded.time, entry.time);
  EXPECT_EQ(decoded.place, entry.place);
  EXPECT_EQ(decoded.lines, entry.lines);
}

TEST(WallEntry, TextsLongerThanTheirFieldAreCutToIt) {
  WallEntry entry;
  entry.name = std::string(40, 'N');
  // 79 letters and a two-byte character make 81 bytes. The cut at 80 keeps the lead byte C4 and
  // drops E3.
  entry.lines[0] = std::string(79, 'a') + "\xc4\xe3";  // cut inside the character
  EntryBytes bytes = wall::EncodeEntry(entry);
  EXPECT_EQ(bytes[0], 35);
  EXPECT_EQ(bytes[36], 0);  // the next field's length byte is untouched by the name
  EXPECT_EQ(bytes[87], 80);
  EXPECT_EQ(wall::DecodeEntry(bytes).lines[0], std::string(79, 'a') + "\xc4");
}

TEST(WallEntry, ALengthByteAboveTheCapacityReadsAsTheCapacity) {
  EntryBytes bytes;
  bytes.fill('x');
  // The length bytes of all nine fields. A reader that believed 255 would run on into the
  // following fields, so the name must come out as 35 characters.
  for (size_t lengthByte : {0, 36, 45, 51, 87, 168, 249, 330, 411}) bytes[lengthByte] = 255;
  WallEntry entry = wall::DecodeEntry(bytes);
  EXPECT_EQ(entry.name, std::string(35, 'x'));
  EXPECT_EQ(entry.date, std::string(8, 'x'));
  EXPECT_EQ(entry.time, std::string(5, 'x'));
  EXPECT_EQ(entry.place, std::string(35, 'x'));
  for (const std::string& line : entry.lines) EXPECT_EQ(line, std::string(80, 'x'));
}

TEST(WallTexts, DateAndTimeStamps) {
  struct Case {
    host::DateTime now;
    const char* date;
    const char* time;
  };
  // The cases cover the two-digit year after 1999, leading zeros, and midnight as 00:00.
  const Case cases[] = {
      {{1999, 12, 31, 23, 59, 59, 0}, "12-31-99", "23:59"},
      {{2000, 1, 9, 0, 0, 0, 0}, "01-09-00", "00:00"},
      {{2005, 1, 15, 9, 5, 0, 0}, "01-15-05", "09:05"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.clock.now = c.now;
    EXPECT_EQ(wall::DateText(t.door), c.date);
    EXPECT_EQ(wall::TimeText(t.door), c.time);
  }
}

TEST(WallTexts, UpperTextAndCallerName) {
  EXPECT_EQ(door::UpperCaseText("John smith \xd5\xc5 z{"), "JOHN SMITH \xd5\xc5 Z{");
  TestDoor t;
  t.door.config.caller.userFirstName = "JOHN";
  t.door.config.caller.userLastName = "MCDONALD-SMITH";
  EXPECT_EQ(wall::CallerName(t.door), "John Mcdonald-smith");
}

TEST_F(WallFileTest, SaveRules) {
  // Both ends are included: range(0, 18) gives 19 indices.
  auto range = [](int from, int to) {
    std::vector<int> indices;
    for (int i = from; i <= to; ++i) indices.push_back(i);
    return indices;
  };
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    int wallSize;  // -1: no wall file
    std::string lastName;
    int replaced;                // index of the writer's old entry, -1 for a new writer
    std::vector<int> followers;  // old records after the new record 0, in order
  };
  // A wall of 20 drops its last record for a new writer: the new one and 0 to 18 make 20 again.
  // Replacing record 7 drops nothing else, so 7 + 12 old records follow. For record 3 of 25 the
  // expected file is the new record, 0 to 2 and 4 to 22, which is 23 in all.
  const Case cases[] = {
      {"missing wall", -1, "NEWCOMER", -1, {}},
      {"empty wall", 0, "NEWCOMER", -1, {}},
      {"20 entries, new writer", 20, "NEWCOMER", -1, range(0, 18)},
      {"20 entries, writer of record 7", 20, "07", 7, join(range(0, 6), range(8, 19))},
      {"20 entries, writer of record 0", 20, "00", 0, range(1, 19)},
      {"25 records, new writer", 25, "NEWCOMER", -1, range(0, 18)},
      {"25 records, writer of record 3", 25, "03", 3, join(range(0, 2), range(4, 22))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("pinbod.dat");
    if (c.wallSize >= 0) WriteFile("pinbod.dat", WallOf(c.wallSize));
    // The smaller walls are prefixes of this one, so the same indices serve every case, also when
    // there was no wall.
    std::vector<EntryBytes> old = Records(WallOf(25));

    ASSERT_EQ(SaveAs(t, "WRITER", c.lastName, "new words"), 0);

    std::vector<EntryBytes> now = Records(ReadFile("pinbod.dat"));
    // This must stop the test on a mismatch, because the lines below index the records without a
    // check.
    ASSERT_EQ(now.size(), c.followers.size() + 1);
    WallEntry newest = wall::DecodeEntry(now[0]);
    EXPECT_EQ(newest.name, "Writer " + (c.replaced < 0 ? "Newcomer" : c.lastName));
    EXPECT_EQ(newest.date, "12-31-99");
    EXPECT_EQ(newest.time, "23:59");
    // A new writer's entry has no place. A replaced one gets Northvale Harbor, although the
    // prepared record said Somewhere.
    EXPECT_EQ(newest.place, c.replaced < 0 ? "" : "Northvale Harbor");
    EXPECT_EQ(newest.lines, (std::array<std::string, 5>{"new words", "", "", "", ""}));
    for (size_t i = 0; i < c.followers.size(); ++i)
      EXPECT_EQ(Bytes(now[i + 1]), Bytes(old[c.followers[i]])) << "record " << i + 1;
    EXPECT_FALSE(fs::exists("temp.dat"));
  }
}

TEST_F(WallFileTest, NamesCompareIgnoringTheCaseOfAsciiLettersOnly) {
  struct Case {
    std::string stored, first, last;
    bool found;
  };
  const Case cases[] = {
      {"John Smith", "JOHN", "SMITH", true},
      {"JOHN SMITH", "JOHN", "SMITH", true},
      {"john smith", "JOHN", "SMITH", true},
      {"\xd5\xc5 \xc8\xfd", "\xd5\xc5", "\xc8\xfd", true},   // 张 三
      {"\xd5\xc5 \xc8\xfd", "\xf5\xe5", "\xe8\xdd", false},  // each byte 20h apart
      {"John Smit", "JOHN", "SMITH", false},
  };
  for (const Case& c : cases) {
    WallEntry stored = Writer(1);
    stored.name = c.stored;
    WriteFile("pinbod.dat", Bytes(wall::EncodeEntry(Writer(0))) + Bytes(wall::EncodeEntry(stored)));
    t.door.config.caller.userFirstName = c.first;
    t.door.config.caller.userLastName = c.last;
    wall::CallerLookup lookup;
    ASSERT_EQ(t.machine.RunProgram([&] {
      wall::WallFile wall(t.door.pc.files());
      EXPECT_EQ(wall::PrepareSave(t.door, wall, lookup).error, 0);
    }),
              0);
    EXPECT_EQ(lookup.found, c.found) << c.stored;
    if (!c.found) continue;
    EXPECT_EQ(lookup.index, 1);
    EXPECT_EQ(lookup.entry.name, c.stored);
    WallEntry entry = wall::EntryToWrite(t.door, lookup);
    EXPECT_EQ(entry.name, c.stored);  // the stored name stays as it was
    EXPECT_EQ(entry.place, "Northvale Harbor");
    EXPECT_EQ(entry.date, "12-31-99");
    EXPECT_EQ(entry.lines, (std::array<std::string, 5>{}));  // typed anew
  }
}

// The record keeps 35 bytes of the name; the caller is found again by them.
TEST_F(WallFileTest, ACallerNameLongerThanTheFieldReplacesItsOwnEntry) {
  // With 19 records, the long name's first save fills the wall to 20 and the newcomer pushes out
  // Writer 18. The last two saves must replace the long name's entry and push out nobody.
  WriteFile("pinbod.dat", WallOf(19));
  // 20 letters, a space and 20 letters make 41 bytes, 6 more than the field. A lookup that
  // compared the full name would miss the stored entry and add a second one.
  std::string first(20, 'A'), last(20, 'B');
  ASSERT_EQ(SaveAs(t, first, last, "one"), 0);
  ASSERT_EQ(SaveAs(t, "WRITER", "NEWCOMER", "in between"), 0);
  ASSERT_EQ(SaveAs(t, first, last, "two"), 0);
  ASSERT_EQ(SaveAs(t, first, last, "three"), 0);
  std::vector<EntryBytes> records = Records(ReadFile("pinbod.dat"));
  ASSERT_EQ(records.size(), 20u);  // the long name's one entry, the newcomer's, 18 older
  // SaveAs leaves the names in the configuration, so CallerName still gives the long name here.
  EXPECT_EQ(wall::DecodeEntry(records[0]).name, wall::CallerName(t.door).substr(0, 35));
  EXPECT_EQ(wall::DecodeEntry(records[0]).lines[0], "three");
  EXPECT_EQ(wall::DecodeEntry(records[0]).place, "Northvale Harbor");
  EXPECT_EQ(wall::DecodeEntry(records[1]).name, "Writer Newcomer");
  EXPECT_EQ(Bytes(records[2]), Bytes(wall::EncodeEntry(Writer(0))));
  EXPECT_TRUE(WholeWall(ReadFile("pinbod.dat")));
}

TEST_F(WallFileTest, ATypedLineIsCutAtEightyBytesEvenInsideACharacter) {
  ASSERT_EQ(SaveAs(t, "WRITER", "ONE", std::string(79, 'a') + "\xc4\xe3"), 0);
  std::string bytes = ReadFile("pinbod.dat");
  ASSERT_EQ(bytes.size(), 492u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[87]), 80);
  EXPECT_EQ(bytes.substr(88, 80), std::string(79, 'a') + "\xc4");
}

TEST_F(WallFileTest, DecliningToSaveLeavesAnEmptyWallAndNoWorkFile) {
  ASSERT_EQ(t.machine.RunProgram([&] {
    wall::WallFile wall(t.door.pc.files());
    wall::CallerLookup lookup;
    EXPECT_EQ(wall::PrepareSave(t.door, wall, lookup).error, 0);
    wall::CloseWall(t.door, wall);
  }),
            0);
  EXPECT_TRUE(fs::exists("pinbod.dat"));
  EXPECT_EQ(fs::file_size("pinbod.dat"), 0u);
  EXPECT_FALSE(fs::exists("temp.dat"));
}

TEST_F(WallFileTest, ReadersSeeEveryEntryInFileOrder) {
  WriteFile("pinbod.dat", WallOf(3));
  std::vector<std::string> names;
  ASSERT_EQ(t.machine.RunProgram([&] {
    wall::WallFile wall = wall::OpenWallForReading(t.door);
    WallEntry entry;
    // The end is tested before each read, so every read inside the loop must succeed. One more
    // read past the end returns false and does not end the program.
    while (!wall::AtWallEnd(t.door, wall)) {
      ASSERT_TRUE(wall::ReadNextEntry(t.door, wall, entry));
      names.push_back(entry.name);
    }
    EXPECT_FALSE(wall::ReadNextEntry(t.door, wall, entry));
    wall::CloseWall(t.door, wall);
  }),
            0);
  EXPECT_EQ(names, (std::vector<std::string>{"Writer 00", "Writer 01", "Writer 02"}));
}

TEST_F(WallFileTest, AnIncompleteLastRecordEndsTheProgramWithOneHundred) {
  // Two whole records and 100 stray bytes, 1084 in all.
  const std::string broken = WallOf(2) + std::string(100, 'x');
  WriteFile("pinbod.dat", broken);
  // Counted outside the program, because the error ends it before the lambda can return anything.
  // Both whole records must have been delivered by then.
  int entriesRead = 0;
  EXPECT_EQ(t.machine.RunProgram([&] {
    wall::WallFile wall = wall::OpenWallForReading(t.door);
    WallEntry entry;
    while (wall::ReadNextEntry(t.door, wall, entry)) ++entriesRead;
  }),
            100);
  EXPECT_EQ(entriesRead, 2);
  EXPECT_TRUE(t.ScreenShows("pinbod.dat: incomplete record at the end (error 100)"));

  // A save over it fails the same way before the caller types, even for a caller whose
  // entry comes before the cut, and changes nothing.
  for (const char* lastName : {"NEWCOMER", "00"}) {
    // NEWCOMER matches no record, so the lookup itself reads into the tail. The entry of 00 is
    // record 0, so the tail is met later, in the copy.
    EXPECT_EQ(SaveAs(t, "WRITER", lastName, "words"), 100) << lastName;
    EXPECT_EQ(ReadFile("pinbod.dat"), broken);
    EXPECT_FALSE(fs::exists("temp.dat"));
  }
}

// Only a missing wall is no wall: one the readers cannot open is the sysop's error, not
// a reason to end in silence.
TEST_F(WallFileTest, AWallThatCannotBeReadIsAnErrorNotAMissingWall) {
  // These share one integer with the exit statuses 2 and 5, so the values must stay apart.
  constexpr int kNoWall = 0, kWall = 1;
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int result;  // kNoWall, kWall or the exit status
  };
  // An ordinary open of a FIFO for reading waits for a writer, and /dev/zero has no end, so the
  // check has to refuse such files without hanging on them. A link is judged by its target: a wall
  // behind it counts, and a missing target is error 2, not a missing wall.
  const Case cases[] = {
      {"missing", [] {}, kNoWall},
      {"empty", [] { WriteFile("pinbod.dat", ""); }, kWall},
      {"a link to a wall",
       [] {
         WriteFile("shared.dat", WallOf(1));
         fs::create_symlink("shared.dat", "pinbod.dat");
       },
       kWall},
      {"a directory in its place", [] { fs::create_directory("pinbod.dat"); }, 5},
      {"a FIFO in its place", [] { mkfifo("pinbod.dat", 0666); }, 5},
      {"a link to a device", [] { fs::create_symlink("/dev/zero", "pinbod.dat"); }, 5},
      {"unreadable",
       [] {
         WriteFile("pinbod.dat", WallOf(1));
         chmod("pinbod.dat", 0);
       },
       5},
      {"a link that points nowhere", [] { fs::create_symlink("never-made.dat", "pinbod.dat"); }, 2},
  };
  // The child may switch to another user, who must still be able to enter the directory.
  chmod(".", 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all because a case may have left a directory here. For a link it removes the link and
    // not the target, so shared.dat is removed separately.
    fs::remove_all("pinbod.dat");
    fs::remove("shared.dat");
    c.prepare();
    // Done in a child because giving up root cannot be undone in the test process.
    int result = InChild([] {
      if (geteuid() == 0 && setuid(65534) != 0) return 99;  // root ignores permissions
      TestDoor door;
      bool exists = false;
      int status = door.machine.RunProgram([&] { exists = wall::WallExists(door.door); });
      if (status == 0) return exists ? kWall : kNoWall;
      const char* line = status == 2 ? "pinbod.dat: file not found (error 2)"
                                     : "pinbod.dat: access denied (error 5)";
      // 200 means that the status came without its message on the screen, which fails the
      // comparison for every case.
      return door.ScreenShows(line) ? status : 200;
    });
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(WallFileTest, ASaveReplacesTheWallKeepingItsPermissions) {
  WriteFile("pinbod.dat", WallOf(2));
  // Under the common umask of 022 a new file would get 0644, so 0640 shows that the mode was
  // carried over to the replacement.
  ASSERT_EQ(chmod("pinbod.dat", 0640), 0);
  ASSERT_EQ(SaveAs(t, "WRITER", "ONE", "words"), 0);
  EXPECT_EQ(Records(ReadFile("pinbod.dat")).size(), 3u);
  EXPECT_FALSE(fs::exists("temp.dat"));
  EXPECT_EQ(fs::status("pinbod.dat").permissions(), fs::perms(0640));
}

// Nodes share a wall by a link to it: the save replaces the wall where its file is, with
// the work file beside it, and the link stays as it was.
TEST_F(WallFileTest, ASaveThroughALinkReplacesTheLinkedWall) {
  fs::create_directory("shared");
  WriteFile("shared/pinbod.dat", WallOf(2));
  ASSERT_EQ(chmod("shared/pinbod.dat", 0664), 0);
  WriteFile("victim.txt", "precious");
  fs::create_symlink("../victim.txt", "shared/temp.dat");  // planted beside the real wall
  fs::create_symlink("shared/pinbod.dat", "pinbod.dat");
  // The first save adds a record and the second replaces Writer 01, so the wall goes from 2
  // records to 3 and stays there. The second also shows that the link still leads to the new file.
  ASSERT_EQ(SaveAs(t, "WRITER", "NEWCOMER", "words"), 0);
  ASSERT_EQ(SaveAs(t, "WRITER", "01", "again"), 0);

  EXPECT_TRUE(fs::is_symlink("pinbod.dat"));
  EXPECT_EQ(fs::read_symlink("pinbod.dat"), "shared/pinbod.dat");
  std::vector<EntryBytes> records = Records(ReadFile("shared/pinbod.dat"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(wall::DecodeEntry(records[0]).lines[0], "again");
  EXPECT_EQ(wall::DecodeEntry(records[1]).lines[0], "words");
  EXPECT_EQ(fs::status("shared/pinbod.dat").permissions(), fs::perms(0664));
  EXPECT_EQ(ReadFile("victim.txt"), "precious");
  // symlink_status looks at the link itself, so a leftover link would be noticed even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status("shared/temp.dat")));
  EXPECT_FALSE(fs::exists(fs::symlink_status("temp.dat")));
}

TEST_F(WallFileTest, ALinkThatPointsNowhereIsAnErrorAndNothingIsMadeThrough) {
  fs::create_directory("shared");
  fs::create_symlink("shared/pinbod.dat", "pinbod.dat");
  EXPECT_EQ(SaveAs(t, "WRITER", "NEWCOMER", "words"), 2);
  EXPECT_FALSE(fs::exists(fs::symlink_status("shared/pinbod.dat")));
  EXPECT_TRUE(fs::is_symlink("pinbod.dat"));
  EXPECT_TRUE(fs::is_empty("shared"));
}

TEST_F(WallFileTest, ALinkPlantedAtTheWorkFileIsNotFollowed) {
  WriteFile("victim.txt", "precious");
  fs::create_symlink("victim.txt", "temp.dat");
  // The work file has the same name as the link. The save must complete and clear that name away
  // without writing to the link's target.
  ASSERT_EQ(SaveAs(t, "WRITER", "ONE", "words"), 0);
  EXPECT_EQ(ReadFile("victim.txt"), "precious");
  EXPECT_EQ(Records(ReadFile("pinbod.dat")).size(), 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status("temp.dat")));
}

// A save that cannot be made: found before the caller types where it can be, else at
// the save; either way the wall stays as it was, no work file is left, and the program
// goes on.
TEST_F(WallFileTest, AFailedSaveLeavesTheWallAsItWas) {
  struct Case {
    const char* what;
    std::function<void()> limit;  // run in the saving process before it saves
    const char* lastName;
    const char* file;
    int error;
  };
  auto unprivileged = [] {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(99);  // root ignores permissions
  };
  const Case cases[] = {
      {"read-only directory",
       [&] {
         chmod(".", 0555);
         unprivileged();
       },
       "NEWCOMER", "temp.dat", 5},
      {"a directory named like the work file", [] { fs::create_directory("temp.dat"); }, "NEWCOMER",
       "temp.dat", 5},
      {"a wall cut off past the caller's entry", [] { WriteFile("pinbod.dat", WallOf(3) + "cut"); },
       "00", "pinbod.dat", 100},
      {"disk full while writing",
       [] {
         signal(SIGXFSZ, SIG_IGN);
         rlimit limit{1000, 1000};
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       "NEWCOMER", "temp.dat", 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("pinbod.dat", WallOf(3));
    chmod("pinbod.dat", 0666);
    int status = InChild([&] {
      c.limit();
      TestDoor door;
      SaveOutcome outcome = TrySave(door, "WRITER", c.lastName, "words");
      if (outcome.exitStatus != 0) return 201;  // the write path goes on after a failure
      if (outcome.failure.file != c.file) return 200;
      return outcome.failure.error;
    });
    chmod(".", 0700);
    EXPECT_EQ(status, c.error);
    EXPECT_EQ(ReadFile("pinbod.dat").substr(0, 3 * wall::kEntrySize), WallOf(3));
    EXPECT_TRUE(!fs::exists("temp.dat") || fs::is_directory("temp.dat"));
    fs::remove_all("temp.dat");
  }
}

TEST_F(WallFileTest, ASaveKilledAtAnyMomentLeavesAWholeWall) {
  WriteFile("pinbod.dat", WallOf(20));
  // The fixed seed repeats the same delays in every run, though the step a kill falls on still
  // depends on scheduling.
  std::mt19937 random(20260101);
  std::uniform_int_distribution<int> delayUs(0, 4000);
  for (int round = 0; round < 100; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TestDoor door;
      // The loop has no end of its own: the child stops by the kill, or with status 1 when a save
      // fails. It starts on whatever the previous round's kill left in the directory.
      for (int n = 0;; ++n) {
        bool again = n % 2 == 0;  // replace a writer's entry, else a new writer
        if (SaveAs(door, again ? "WRITER" : "KILLED", again ? "05" : std::to_string(n), "x") != 0)
          _exit(1);
      }
    }
    usleep(static_cast<useconds_t>(delayUs(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that exited instead of being killed had a save fail, so the round would prove
    // nothing about the kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver failed in round " << round;
    std::string bytes = ReadFile("pinbod.dat");
    // The wall starts full. Replacing keeps the count and a new writer pushes out the last entry,
    // so before or after any save there are exactly 20 records.
    ASSERT_EQ(bytes.size(), 20 * wall::kEntrySize) << "round " << round;
    ASSERT_TRUE(WholeWall(bytes)) << "round " << round;
  }
}

// Another node holds the wall's lock and never lets go: the caller is told the wall is
// busy once a moment has passed, and at the lock limit that the entry was not saved; the
// session ends with the lock violation, the wall untouched. The sysop reads why.
TEST_F(WallFileTest, ASaveGivesUpOnALockHeldPastTheLimitAndLeavesTheWall) {
  WriteFile("pinbod.dat", WallOf(3));
  pc::DosFiles other;
  pc::DosFiles::Handle held = -1;
  ASSERT_EQ(other.OpenReadWrite("pinbod.dat", held), 0);
  bool taken = false;
  ASSERT_EQ(other.TryLockExclusive(held, taken), 0);
  ASSERT_TRUE(taken);
  t.ConnectCaller();
  t.door.time = {0, 23, 59, 0};  // the caller came on a moment ago
  t.machine.SetWaitLimits({60, 5});
  int64_t begun = t.clock.milliseconds;
  EXPECT_EQ(SaveAs(t, "WRITER", "WAITING", "not to be"), pc::DosFiles::kLockViolation);
  EXPECT_GE(t.clock.milliseconds - begun, 5000);
  // "留言板正忙, 请稍候..." (the wall is busy, please wait), then "留言板太忙, 您的留言没有
  // 存盘." (the wall stayed busy: your message was not saved), both below the save prompt.
  std::string sent = t.TakeSent();
  size_t busy =
      sent.find("\x1b[21;12f\xc1\xf4\xd1\xd4\xb0\xe5\xd5\xfd\xc3\xa6, \xc7\xeb\xc9\xd4\xba\xf2...");
  size_t given = sent.find(
      "\x1b[21;12f\xc1\xf4\xd1\xd4\xb0\xe5\xcc\xab\xc3\xa6, "
      "\xc4\xfa\xb5\xc4\xc1\xf4\xd1\xd4\xc3\xbb\xd3\xd0\xb4\xe6\xc5\xcc.");
  EXPECT_NE(busy, std::string::npos) << sent;
  EXPECT_NE(given, std::string::npos) << sent;
  EXPECT_LT(busy, given);
  EXPECT_EQ(ReadFile("pinbod.dat"), WallOf(3));
  EXPECT_FALSE(fs::exists("temp.dat"));
  EXPECT_EQ(t.machine.report().exitNote().how, "wall locked");
  EXPECT_EQ(t.machine.report().exitNote().line,
            "pinbod.dat: another program kept the wall locked for 5 s; the entry was not saved.");
}

TEST_F(WallFileTest, NodesSavingTogetherLoseNothing) {
  constexpr int kNodes = 4;
  constexpr int kSaves = 25;
  constexpr int kOwnCallers = 4;  // 4 nodes x 4 callers + 1 shared caller: all fit
  auto callerOf = [](int node, int save) -> std::pair<std::string, std::string> {
    if (save % (kOwnCallers + 1) == kOwnCallers) return {"SHARED", "CALLER"};
    return {"NODE" + std::to_string(node), "CALLER" + std::to_string(save % (kOwnCallers + 1))};
  };
  auto words = [](int node, int save) {
    return "node " + std::to_string(node) + " save " + std::to_string(save);
  };
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TestDoor door;
      door.clock.sleeps = true;  // the other nodes hold the lock in real time
      for (int save = 0; save < kSaves; ++save) {
        auto [first, last] = callerOf(node, save);
        if (SaveAs(door, first, last, words(node, save)) != 0) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::string bytes = ReadFile("pinbod.dat");
  ASSERT_TRUE(WholeWall(bytes));
  std::map<std::string, std::string> lastWords;  // caller name -> line 1 of its entry
  for (const EntryBytes& record : Records(bytes)) {
    WallEntry entry = wall::DecodeEntry(record);
    lastWords[entry.name] = entry.lines[0];
  }
  EXPECT_EQ(lastWords.size(), size_t{kNodes * kOwnCallers + 1});
  std::set<std::string> sharedLastWords;
  for (int node = 0; node < kNodes; ++node) {
    for (int save = kSaves - kOwnCallers - 1; save < kSaves; ++save) {
      auto [first, last] = callerOf(node, save);
      std::string name = door::NameCase(first + " " + last);
      if (first == "SHARED")
        sharedLastWords.insert(words(node, save));
      else
        EXPECT_EQ(lastWords[name], words(node, save)) << name;
    }
  }
  EXPECT_EQ(sharedLastWords.count(lastWords["Shared Caller"]), 1u);
}

}  // namespace
