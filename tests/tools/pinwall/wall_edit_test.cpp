#include "tools/pinwall/wall_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "wall/wall_replace.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDirectory;
using wall::WallEntry;

WallEntry Writer(int n) {
  WallEntry entry;
  entry.name = "Writer " + std::to_string(n);
  entry.date = "01-02-03";
  entry.time = "04:05";
  entry.lines = {"line of writer " + std::to_string(n), "", "", "", ""};
  return entry;
}

std::string Record(int n) {
  wall::EntryBytes bytes = wall::EncodeEntry(Writer(n));
  return {bytes.begin(), bytes.end()};
}

std::string WallOf(std::vector<int> writers) {
  std::string bytes;
  for (int n : writers) bytes += Record(n);
  return bytes;
}

// For changes that find the lock free: a wait would be a fault.
const wall::LockWait kNeverHeld = [] {
  ADD_FAILURE() << "the wall's lock was held";
  return false;
};

class WallEditTest : public testing::Test {
 protected:
  ScratchDirectory directory;
  pc::DosFiles files;
  const std::string path = "pinbod.dat";
};

TEST_F(WallEditTest, DeleteRemovesTheNumberedEntryAndKeepsTheOthersByteForByte) {
  std::string withLeftovers = WallOf({0, 1, 2});
  withLeftovers[2 * 492 + 200] = 'x';  // meaningless bytes of entry 3 stay as they are
  struct Case {
    size_t number;
    std::string wall;  // afterwards
  };
  const Case cases[] = {
      {1, withLeftovers.substr(492)},
      {2, withLeftovers.substr(0, 492) + withLeftovers.substr(984)},
      {3, withLeftovers.substr(0, 984)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    ScratchDirectory::Write(path, withLeftovers);
    size_t count = 0;
    wall::FileResult result = pinwall::DeleteEntry(files, path, c.number, count, kNeverHeld);
    EXPECT_EQ(result.error, 0) << result.file;
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ScratchDirectory::Read(path), c.wall);
    EXPECT_FALSE(fs::exists("temp.dat"));
  }
}

TEST_F(WallEditTest, DeleteOfNoEntryLeavesTheWallAsItIs) {
  for (size_t number : {0, 4, 100}) {
    ScratchDirectory::Write(path, WallOf({0, 1, 2}));
    fs::file_time_type before = fs::last_write_time(path);
    size_t count = 0;
    EXPECT_EQ(pinwall::DeleteEntry(files, path, number, count, kNeverHeld).error, 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ScratchDirectory::Read(path), WallOf({0, 1, 2}));
    EXPECT_EQ(fs::last_write_time(path), before);
    EXPECT_FALSE(fs::exists("temp.dat"));
  }
}

TEST_F(WallEditTest, FileFaultsComeBackWithTheFileAndLeaveTheWallAsItWas) {
  size_t count = 0;
  // No wall: nothing to delete from, and none is made.
  wall::FileResult missing = pinwall::DeleteEntry(files, path, 1, count, kNeverHeld);
  EXPECT_EQ(missing.file, path);
  EXPECT_EQ(missing.error, pc::DosFiles::kFileNotFound);
  EXPECT_FALSE(fs::exists(path));

  // A cut-off record fails as it does for the door's readers.
  std::string cut = WallOf({0, 1}) + "partial";
  ScratchDirectory::Write(path, cut);
  EXPECT_EQ(pinwall::DeleteEntry(files, path, 1, count, kNeverHeld).error,
            pc::DosFiles::kReadPastEnd);
  EXPECT_EQ(ScratchDirectory::Read(path), cut);
  EXPECT_FALSE(fs::exists("temp.dat"));
  // Replacing needs nothing of the old wall: this is how a broken wall is mended.
  EXPECT_EQ(pinwall::ReplaceWall(files, path, {Writer(5)}, kNeverHeld).error, 0);
  EXPECT_EQ(ScratchDirectory::Read(path), WallOf({5}));
}

TEST_F(WallEditTest, ReplaceWallCreatesAMissingWallAndKeepsTheModeOfAnOldOne) {
  fs::create_directory("node");
  const std::string other = "node/pinbod.dat";
  ASSERT_EQ(pinwall::ReplaceWall(files, other, {Writer(1), Writer(2)}, kNeverHeld).error, 0);
  EXPECT_EQ(ScratchDirectory::Read(other), WallOf({1, 2}));

  chmod(other.c_str(), 0640);
  ASSERT_EQ(pinwall::ReplaceWall(files, other, {}, kNeverHeld).error, 0);
  EXPECT_EQ(ScratchDirectory::Read(other), "");
  struct stat status {};
  ASSERT_EQ(stat(other.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_FALSE(fs::exists("node/temp.dat"));
  EXPECT_FALSE(fs::exists("temp.dat"));
}

// The sysop may run the tool as root; the door, as the BBS's user, must still be able to
// open the wall it left.
TEST_F(WallEditTest, AWallReplacedByRootKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  ScratchDirectory::Write(path, WallOf({0}));
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  chmod(path.c_str(), 0644);
  ASSERT_EQ(pinwall::ReplaceWall(files, path, {Writer(1)}, kNeverHeld).error, 0);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(WallEditTest, AWorkFileThatCannotBeMadeLeavesTheWall) {
  ScratchDirectory::Write(path, WallOf({0, 1}));
  chmod(path.c_str(), 0666);
  chmod(".", 0555);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(99);  // root ignores permissions
    pc::DosFiles own;
    wall::FileResult result = pinwall::ReplaceWall(own, path, {Writer(7)}, kNeverHeld);
    _exit(result.file == "temp.dat" ? result.error : 98);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(".", 0700);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == pc::DosFiles::kAccessDenied);
  EXPECT_EQ(ScratchDirectory::Read(path), WallOf({0, 1}));
}

TEST_F(WallEditTest, ALinkPlantedAtTheWorkFileIsNotFollowed) {
  ScratchDirectory::Write(path, WallOf({0}));
  ScratchDirectory::Write("target", "keep");
  fs::create_symlink("target", "temp.dat");
  ASSERT_EQ(pinwall::ReplaceWall(files, path, {Writer(3)}, kNeverHeld).error, 0);
  EXPECT_EQ(ScratchDirectory::Read("target"), "keep");
  EXPECT_EQ(ScratchDirectory::Read(path), WallOf({3}));
}

// The rescue of a wall a few bytes too long or short: the whole records stay byte for
// byte, under the same lock and replacement as every change.
TEST_F(WallEditTest, TrimKeepsTheWholeRecordsAndDropsTheCutOffEnd) {
  struct Case {
    std::string wall, trimmed;
    size_t kept, dropped;
  };
  const Case cases[] = {
      {WallOf({0, 1}) + "partial", WallOf({0, 1}), 2, 7},
      {WallOf({0, 1, 2}).substr(0, 2 * 492 + 491), WallOf({0, 1}), 2, 491},
      {"partial", "", 0, 7},
      {WallOf({0, 1}), WallOf({0, 1}), 2, 0},  // nothing to trim: left as it is
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wall.size());
    ScratchDirectory::Write(path, c.wall);
    fs::file_time_type before = fs::last_write_time(path);
    size_t kept = 99, dropped = 99;
    wall::FileResult result = pinwall::TrimWall(files, path, kept, dropped, kNeverHeld);
    EXPECT_EQ(result.error, 0) << result.file;
    EXPECT_EQ(ScratchDirectory::Read(path), c.trimmed);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(dropped, c.dropped);
    if (c.dropped == 0) {
      EXPECT_EQ(fs::last_write_time(path), before);
    }
    EXPECT_FALSE(fs::exists("temp.dat"));
  }
  fs::remove(path);
  size_t kept = 0, dropped = 0;
  EXPECT_EQ(pinwall::TrimWall(files, path, kept, dropped, kNeverHeld).error,
            pc::DosFiles::kFileNotFound);
  EXPECT_FALSE(fs::exists(path));
}

// The same as the door's saves: a linked wall changes where its file is, the link stays,
// and a link that points nowhere makes nothing.
TEST_F(WallEditTest, AChangeThroughALinkChangesTheLinkedWall) {
  fs::create_directory("shared");
  fs::create_symlink("shared/pinbod.dat", path);
  size_t count = 0;
  EXPECT_EQ(pinwall::DeleteEntry(files, path, 1, count, kNeverHeld).error,
            pc::DosFiles::kFileNotFound);
  wall::FileResult dangling = pinwall::ReplaceWall(files, path, {Writer(1)}, kNeverHeld);
  EXPECT_EQ(dangling.file, path);
  EXPECT_EQ(dangling.error, pc::DosFiles::kFileNotFound);
  EXPECT_TRUE(fs::is_empty("shared"));

  ScratchDirectory::Write("shared/pinbod.dat", WallOf({0, 1, 2}));
  ASSERT_EQ(pinwall::DeleteEntry(files, path, 2, count, kNeverHeld).error, 0);
  EXPECT_EQ(ScratchDirectory::Read("shared/pinbod.dat"), WallOf({0, 2}));
  ASSERT_EQ(pinwall::ReplaceWall(files, path, {Writer(5)}, kNeverHeld).error, 0);
  EXPECT_EQ(ScratchDirectory::Read("shared/pinbod.dat"), WallOf({5}));
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_FALSE(fs::exists(fs::symlink_status("shared/temp.dat")));
  EXPECT_FALSE(fs::exists(fs::symlink_status("temp.dat")));
}

TEST_F(WallEditTest, AFifoOrADeviceAsTheWallIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo("fifo.dat", 0600), 0);
  for (const std::string name : {"fifo.dat", "/dev/zero"}) {
    SCOPED_TRACE(name);
    std::string bytes;
    size_t count = 0;
    EXPECT_EQ(pinwall::ReadWallBytes(files, name, bytes).error, pc::DosFiles::kAccessDenied);
    EXPECT_EQ(pinwall::DeleteEntry(files, name, 1, count, kNeverHeld).error,
              pc::DosFiles::kAccessDenied);
    EXPECT_EQ(pinwall::ReplaceWall(files, name, {Writer(1)}, kNeverHeld).error,
              pc::DosFiles::kAccessDenied);
  }
  EXPECT_FALSE(fs::exists("temp.dat"));
}

// A door on another node holds the lock and saves meanwhile: the tool waits, then works
// on the wall that save left, so the save is not lost.
TEST_F(WallEditTest, AChangeWaitsForASaverHoldingTheLockAndKeepsItsSave) {
  ScratchDirectory::Write(path, WallOf({0, 1, 2}));
  pc::DosFiles saver;
  pc::DosFiles::Handle held = -1;
  ASSERT_EQ(saver.OpenReadWrite(path, held), 0);
  bool taken = false;
  ASSERT_EQ(saver.TryLockExclusive(held, taken), 0);
  ASSERT_TRUE(taken);
  int waiting[2];
  ASSERT_EQ(pipe(waiting), 0);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(held);  // an inherited copy would hold the lock for the child itself
    pc::DosFiles own;
    size_t count = 0;
    bool told = false;
    wall::LockWait wait = [&] {
      if (!std::exchange(told, true)) (void)!::write(waiting[1], "w", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return true;
    };
    wall::FileResult result = pinwall::DeleteEntry(own, path, 2, count, wait);
    _exit(result.error == 0 && count == 4 ? 0 : 1);
  }
  // The child found the lock held, so it has the old wall open.
  char marker = 0;
  ASSERT_EQ(::read(waiting[0], &marker, 1), 1) << "the child ended without waiting for the lock";

  {  // the save: a new entry first, the old wall behind it
    wall::TempWall temp(saver, path);
    ASSERT_EQ(temp.Create().error, 0);
    for (int n : {9, 0, 1, 2}) ASSERT_EQ(temp.Append(wall::EncodeEntry(Writer(n))).error, 0);
    ASSERT_EQ(temp.Commit().error, 0);
  }
  ASSERT_EQ(saver.Close(held), 0);

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ScratchDirectory::Read(path), WallOf({9, 1, 2}));
}

// A holder that never lets go (a stopped node): the change gives up when its wait says
// so, a lock violation, and the wall and its neighbourhood stay as they were.
TEST_F(WallEditTest, AChangeGivesUpOnALockHeldTooLongAndLeavesTheWall) {
  ScratchDirectory::Write(path, WallOf({0, 1, 2}));
  pc::DosFiles holder;
  pc::DosFiles::Handle held = -1;
  ASSERT_EQ(holder.OpenReadWrite(path, held), 0);
  bool taken = false;
  ASSERT_EQ(holder.TryLockExclusive(held, taken), 0);
  ASSERT_TRUE(taken);
  int tries = 3;
  wall::LockWait threeTries = [&tries] { return --tries > 0; };
  size_t count = 0;
  wall::FileResult result = pinwall::DeleteEntry(files, path, 1, count, threeTries);
  EXPECT_EQ(result.error, pc::DosFiles::kLockViolation);
  EXPECT_EQ(result.file, path);
  EXPECT_EQ(tries, 0);
  EXPECT_EQ(ScratchDirectory::Read(path), WallOf({0, 1, 2}));
  EXPECT_FALSE(fs::exists("temp.dat"));
}

}  // namespace
