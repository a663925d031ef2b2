#include "platform/pc/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using pc::DosFiles;

// Each test works in a fresh directory of its own, as the door works in its node's.
class DosFilesTest : public testing::Test {
 protected:
  // Contents are set up and checked without DosFiles, so an error in it cannot hide itself by
  // being made twice.
  static void WriteFile(const std::string& path, const std::string& bytes) {
    testing_support::ScratchDirectory::Write(path, bytes);
  }
  static std::string ReadFile(const std::string& path) {
    return testing_support::ScratchDirectory::Read(path);
  }

  // The tests use bare names, so this has to be the current directory while they run. It is
  // declared before files and thus outlives it: handles left open are closed before the directory
  // object goes.
  testing_support::ScratchDirectory directory;
  DosFiles files;
};

TEST_F(DosFilesTest, OpenFailuresGiveDosErrorNumbers) {
  WriteFile("plain.dat", "x");
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);  // no writer: an open that waited would never end
  fs::create_symlink("fifo", "fifo-link");
  struct Case {
    const char* path;
    // A pointer to member lets one table drive all three ways of opening.
    int (DosFiles::*open)(const std::string&, DosFiles::Handle&);
    int error;
  };
  // Three kinds of failure: the last name is missing, a directory on the way is missing or is a
  // plain file, or the name leads to something other than a regular file. The last kind is refused
  // for reading as well as writing, and a link to a pipe fares no better than the pipe.
  const Case cases[] = {
      {"missing.dat", &DosFiles::OpenRead, DosFiles::kFileNotFound},
      {"missing.dat", &DosFiles::OpenReadWrite, DosFiles::kFileNotFound},
      {"nodir/missing.dat", &DosFiles::OpenRead, DosFiles::kPathNotFound},
      {"nodir/missing.dat", &DosFiles::OpenOrCreate, DosFiles::kPathNotFound},
      {"plain.dat/inner.dat", &DosFiles::OpenRead, DosFiles::kPathNotFound},
      {"folder", &DosFiles::OpenRead, DosFiles::kAccessDenied},
      {"folder", &DosFiles::OpenReadWrite, DosFiles::kAccessDenied},
      {"folder", &DosFiles::OpenOrCreate, DosFiles::kAccessDenied},
      {"fifo", &DosFiles::OpenRead, DosFiles::kAccessDenied},
      {"fifo", &DosFiles::OpenReadWrite, DosFiles::kAccessDenied},
      {"fifo", &DosFiles::OpenOrCreate, DosFiles::kAccessDenied},
      {"fifo-link", &DosFiles::OpenRead, DosFiles::kAccessDenied},
      {"fifo-link", &DosFiles::OpenOrCreate, DosFiles::kAccessDenied},
      {"/dev/null", &DosFiles::OpenRead, DosFiles::kAccessDenied},
      {"/dev/null", &DosFiles::OpenReadWrite, DosFiles::kAccessDenied},
      {"/dev/zero", &DosFiles::OpenOrCreate, DosFiles::kAccessDenied},
  };
  for (const Case& c : cases) {
    DosFiles::Handle handle = -1;
    EXPECT_EQ((files.*c.open)(c.path, handle), c.error) << c.path;
  }
  EXPECT_EQ(files.Delete("missing.dat"), DosFiles::kFileNotFound);
  EXPECT_EQ(files.Delete("nodir/missing.dat"), DosFiles::kPathNotFound);
}

TEST(DosErrorFromErrno, MapsHostErrorsIntoOneToTwoFiftyFive) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 2},
      {ENOTDIR, 3},
      {EACCES, 5},
      {EPERM, 5},
      {EROFS, 19},
      {EIO, 31},
      {EISDIR, 5},
      {ENOSPC, 101},
      {EFBIG, 101},
      {EDQUOT, 101},
      {EBADF, EBADF},
      {EINVAL, EINVAL},
      {0, 255},
      {-1, 255},
      {300, 255},
      // errnos whose numbers DOS gives a meaning of its own: told as a general failure
      {ENODEV, 31},
      {EDOM, 31},
      {EMLINK, 31},
      {ENETDOWN, 31},
      {ENETUNREACH, 31},
  };
  for (auto [error, number] : cases) EXPECT_EQ(pc::DosErrorFromErrno(error), number) << error;
}

// An empty file counts; /dev/null can be read but is no regular file, so it does not.
TEST_F(DosFilesTest, ExistsOnlyForReadableFiles) {
  WriteFile("plain.dat", "");
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  EXPECT_TRUE(files.Exists("plain.dat"));
  EXPECT_FALSE(files.Exists("fifo"));  // answered at once, without waiting for a writer
  EXPECT_FALSE(files.Exists("/dev/null"));
  EXPECT_FALSE(files.Exists("folder"));
  EXPECT_FALSE(files.Exists("missing.dat"));
}

TEST_F(DosFilesTest, ReadsToTheEndAndReportsAnIncompleteRecord) {
  WriteFile("data.dat", "abcdefg");
  DosFiles::Handle handle = -1;
  ASSERT_EQ(files.OpenRead("data.dat", handle), 0);
  char buffer[8] = {};
  // Starts as true so that the false expected below must come from the call.
  bool atEnd = true;
  ASSERT_EQ(files.AtEnd(handle, atEnd), 0);
  EXPECT_FALSE(atEnd);
  EXPECT_EQ(files.ReadExactly(handle, buffer, 4), 0);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  // Only "efg" is left of the seven bytes, so a record of four is incomplete. The attempt still
  // moves to the end, as the next check shows.
  EXPECT_EQ(files.ReadExactly(handle, buffer, 4), DosFiles::kReadPastEnd);
  ASSERT_EQ(files.AtEnd(handle, atEnd), 0);
  EXPECT_TRUE(atEnd);

  ASSERT_EQ(files.Rewind(handle), 0);
  size_t got = 0;
  // Unlike ReadExactly, Read treats a short count as success: 7 of the 8 bytes asked for, then 0
  // at the end, both with no error.
  EXPECT_EQ(files.Read(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 7u);
  EXPECT_EQ(files.Read(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_NE(files.Close(handle), 0);  // closed already
}

// A disk of one page, mounted over the test's directory in a mount namespace of the
// child's own; only where the test may mount (root).
TEST_F(DosFilesTest, WriteToAFullDiskFails) {
  // Differs from the child's other exit codes, 0 to 2, so the parent can tell a skip from a
  // failure.
  constexpr int kCannotMount = 77;
  // The child leaves through _exit on every path, so it never runs the destructors of the fixture
  // it inherited or returns into the test runner.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters. The namespace comes first, then the mounts in it are made private so that
    // the new disk does not spread to the parent's, then the disk is mounted. The current
    // directory still means the one underneath the mount, so changing to it by its path is what
    // enters the new disk.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", ".", "tmpfs", 0, "size=4k") != 0 || chdir(directory.path().c_str()) != 0)
      _exit(kCannotMount);
    DosFiles full;
    DosFiles::Handle handle = -1;
    if (full.OpenOrCreate("wall.dat", handle) != 0) _exit(1);
    // Twice the size of the 4 KiB disk, so the write cannot fit.
    std::string record(8192, 'x');
    _exit(full.Write(handle, record.data(), record.size()) == DosFiles::kWriteFailed ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "no disk can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DosFilesTest, OpenOrCreateKeepsAFileThatIsThere) {
  WriteFile("wall.dat", "another node's entry");
  DosFiles::Handle handle = -1;
  // Opened and closed with no write: the contents must survive, so the opening may not truncate.
  ASSERT_EQ(files.OpenOrCreate("wall.dat", handle), 0);
  ASSERT_EQ(files.Close(handle), 0);
  EXPECT_EQ(ReadFile("wall.dat"), "another node's entry");

  ASSERT_EQ(files.OpenOrCreate("new.dat", handle), 0);
  ASSERT_EQ(files.Write(handle, "abc", 3), 0);
  // The write left the position at the end; without this the read would find nothing.
  ASSERT_EQ(files.Rewind(handle), 0);
  char buffer[3];
  EXPECT_EQ(files.ReadExactly(handle, buffer, 3), 0);  // open for reading too
  ASSERT_EQ(files.Close(handle), 0);
  EXPECT_EQ(ReadFile("new.dat"), "abc");
}

// A wall shared between nodes is a link to it: the wall is opened where its file is,
// and nothing is ever made at a link's target.
TEST_F(DosFilesTest, OpenOrCreateFollowsALinkButNeverCreatesThroughOne) {
  fs::create_directories("shared/node");
  WriteFile("shared/wall.dat", "shared");
  // A relative target counts from the link's own directory: from shared/node, ../wall.dat is
  // shared/wall.dat.
  fs::create_symlink("../wall.dat", "shared/node/relative.dat");
  fs::create_symlink(directory.path() / "shared/wall.dat", "absolute.dat");
  fs::create_symlink("absolute.dat", "chained.dat");
  fs::create_symlink("shared/never-made.dat", "dangling.dat");
  for (const char* link : {"shared/node/relative.dat", "absolute.dat", "chained.dat"}) {
    SCOPED_TRACE(link);
    DosFiles::Handle handle = -1;
    ASSERT_EQ(files.OpenOrCreate(link, handle), 0);
    char buffer[6];
    EXPECT_EQ(files.ReadExactly(handle, buffer, 6), 0);
    EXPECT_EQ(std::string(buffer, 6), "shared");
    // Compares the open file with a name, which proves that the link led to the wall itself and
    // not to a copy.
    EXPECT_TRUE(files.SameFile(handle, "shared/wall.dat"));
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_TRUE(fs::is_symlink(link));
  }
  DosFiles::Handle handle = -1;
  // A plain missing name would be created here, as new.dat is in the test above; a link whose
  // target is missing is an error instead.
  EXPECT_EQ(files.OpenOrCreate("dangling.dat", handle), DosFiles::kFileNotFound);
  EXPECT_FALSE(fs::exists("shared/never-made.dat"));
  EXPECT_TRUE(fs::is_symlink("dangling.dat"));
}

TEST_F(DosFilesTest, FollowLinksGivesTheFileANameStandsFor) {
  fs::create_directory("shared");
  WriteFile("shared/wall.dat", "");
  fs::create_symlink("shared/wall.dat", "link.dat");
  fs::create_symlink("link.dat", "chained.dat");
  fs::create_symlink("shared/never-made.dat", "dangling.dat");
  fs::create_symlink("loop.dat", "loop.dat");
  // Followed links give a full path with no link left in it, so the expected path is made
  // canonical too, in case the scratch directory is itself reached through a link.
  std::string real = (fs::canonical(directory.path()) / "shared/wall.dat").string();
  struct Case {
    const char* path;
    int error;
    std::string target;
  };
  // A name that is no link comes back as given, relative and even when nothing is there. A chain
  // is followed to its end, and a link to itself ends with ELOOP rather than going round forever.
  const Case cases[] = {
      {"shared/wall.dat", 0, "shared/wall.dat"},  // no link: as it is
      {"missing.dat", 0, "missing.dat"},
      {"link.dat", 0, real},
      {"chained.dat", 0, real},
      {"dangling.dat", DosFiles::kFileNotFound, ""},
      {"loop.dat", ELOOP, ""},
  };
  for (const Case& c : cases) {
    std::string target;
    EXPECT_EQ(files.FollowLinks(c.path, target), c.error) << c.path;
    // Nothing is expected of the target after a failure.
    if (c.error == 0) {
      EXPECT_EQ(target, c.target) << c.path;
    }
  }
}

TEST_F(DosFilesTest, CreateFreshNeverWritesThroughWhatWasAtTheName) {
  WriteFile("victim.txt", "precious");
  fs::create_symlink("victim.txt", "work.dat");
  WriteFile("old.dat", "old contents");
  // A second name for the same file: had CreateFresh emptied old.dat in place, kept.dat would come
  // out empty as well.
  fs::create_hard_link("old.dat", "kept.dat");

  DosFiles::Handle handle = -1;
  ASSERT_EQ(files.CreateFresh("work.dat", handle), 0);
  ASSERT_EQ(files.Write(handle, "new", 3), 0);
  ASSERT_EQ(files.Close(handle), 0);
  ASSERT_EQ(files.CreateFresh("old.dat", handle), 0);
  ASSERT_EQ(files.Close(handle), 0);

  EXPECT_EQ(ReadFile("victim.txt"), "precious");
  // The link itself gave way to a regular file, so the bytes written did not reach victim.txt.
  EXPECT_FALSE(fs::is_symlink("work.dat"));
  EXPECT_EQ(ReadFile("work.dat"), "new");
  EXPECT_EQ(ReadFile("old.dat"), "");
  EXPECT_EQ(ReadFile("kept.dat"), "old contents");  // the old file itself was not truncated
}

// Asked before a save: whether its work file could be made, without touching it (another
// node may be writing it).
TEST_F(DosFilesTest, CanCreateFreshLooksOnly) {
  WriteFile("old.dat", "another node's");
  fs::create_directory("folder");
  fs::create_symlink("nowhere", "link");
  const std::pair<const char*, int> cases[] = {
      {"new.dat", 0},
      {"old.dat", 0},
      {"link", 0},
      {"folder/new.dat", 0},
      {"folder", DosFiles::kAccessDenied},
      {"missing/new.dat", DosFiles::kPathNotFound},
  };
  for (auto [path, error] : cases) EXPECT_EQ(files.CanCreateFresh(path), error) << path;
  EXPECT_EQ(ReadFile("old.dat"), "another node's");
  EXPECT_FALSE(fs::exists("new.dat"));
}

TEST_F(DosFilesTest, ReplaceTakesThePlaceAndThePermissionsOfTheOldFile) {
  WriteFile("wall.dat", "old");
  WriteFile("work.dat", "new");
  // The two modes differ, so the check below can tell whose permissions the new wall has: 0640
  // from the old wall, not 0600 from the work file.
  ASSERT_EQ(chmod("wall.dat", 0640), 0);
  ASSERT_EQ(chmod("work.dat", 0600), 0);
  DosFiles::Handle old = -1;
  ASSERT_EQ(files.OpenRead("wall.dat", old), 0);
  EXPECT_TRUE(files.SameFile(old, "wall.dat"));

  ASSERT_EQ(files.Replace("work.dat", "wall.dat"), 0);
  EXPECT_EQ(ReadFile("wall.dat"), "new");
  EXPECT_FALSE(fs::exists("work.dat"));
  EXPECT_EQ(fs::status("wall.dat").permissions(), fs::perms(0640));
  // The name now leads to another file than the handle does. That is how the holder of an open
  // handle can find out that the wall was replaced.
  EXPECT_FALSE(files.SameFile(old, "wall.dat"));
  char buffer[3];
  EXPECT_EQ(files.ReadExactly(old, buffer, 3), 0);  // a reader keeps the old wall whole
  EXPECT_EQ(std::string(buffer, 3), "old");

  WriteFile("other.dat", "other");
  EXPECT_EQ(files.Replace("other.dat", "fresh.dat"), 0);  // nothing to replace
  EXPECT_EQ(ReadFile("fresh.dat"), "other");
  // A missing source fails and leaves the file at the destination as it was.
  EXPECT_EQ(files.Replace("missing.dat", "fresh.dat"), DosFiles::kFileNotFound);
  EXPECT_EQ(ReadFile("fresh.dat"), "other");
}

TEST_F(DosFilesTest, ReplaceDoesNotChangeThroughALinkPlantedAtTheSource) {
  WriteFile("victim.txt", "precious");
  ASSERT_EQ(chmod("victim.txt", 0600), 0);
  WriteFile("wall.dat", "old");
  ASSERT_EQ(chmod("wall.dat", 0644), 0);
  fs::create_symlink("victim.txt", "work.dat");
  // The source must not be a link. Had the wall's permissions been copied through it, victim.txt
  // would have gone from 0600 to 0644.
  EXPECT_NE(files.Replace("work.dat", "wall.dat"), 0);
  EXPECT_EQ(fs::status("victim.txt").permissions(), fs::perms(0600));
  EXPECT_EQ(ReadFile("wall.dat"), "old");
}

TEST_F(DosFilesTest, LockExclusiveKeepsOtherOpeningsOut) {
  WriteFile("wall.dat", "");
  DosFiles::Handle handle = -1;
  ASSERT_EQ(files.OpenReadWrite("wall.dat", handle), 0);
  bool taken = false;
  ASSERT_EQ(files.TryLockExclusive(handle, taken), 0);
  ASSERT_TRUE(taken);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int other = open("wall.dat", O_RDWR);
    bool refused = flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Another opening finds the lock held at once, without waiting, and takes it once the
// holder lets go.
TEST_F(DosFilesTest, TryLockExclusiveNeverWaitsForAHolder) {
  WriteFile("wall.dat", "");
  DosFiles::Handle holder = -1, other = -1;
  ASSERT_EQ(files.OpenReadWrite("wall.dat", holder), 0);
  ASSERT_EQ(files.OpenReadWrite("wall.dat", other), 0);
  bool taken = false;
  ASSERT_EQ(files.TryLockExclusive(holder, taken), 0);
  ASSERT_TRUE(taken);
  ASSERT_EQ(files.TryLockExclusive(other, taken), 0);
  EXPECT_FALSE(taken);
  ASSERT_EQ(files.Close(holder), 0);
  ASSERT_EQ(files.TryLockExclusive(other, taken), 0);
  EXPECT_TRUE(taken);
}

TEST_F(DosFilesTest, HandlesLeftOpenAreClosedWithTheFiles) {
  WriteFile("data.dat", "");
  DosFiles::Handle handle = -1;
  {
    DosFiles scoped;
    ASSERT_EQ(scoped.OpenRead("data.dat", handle), 0);
  }
  // The handle is the host's descriptor number and is still known here after its owner is gone;
  // fcntl gives -1 for a descriptor that is not open.
  EXPECT_EQ(fcntl(handle, F_GETFD), -1);
}

// BBS packages on Linux write door.sys, DOOR.SYS or Door.Sys, and DOS paths use backslashes.
TEST_F(DosFilesTest, FindsFilesToReadByTheirDosName) {
  fs::create_directories("Node1/Drop");
  WriteFile("Node1/Drop/Door.Sys", "door");
  // One backslash in the name itself, which Linux allows as an ordinary character.
  WriteFile("odd\\name", "exact");
  struct Case {
    std::string path;
    const char* contents;
  };
  // The same file is reached by its exact path, with backslashes, in the wrong case throughout,
  // and by a full path that mixes both separators.
  const Case cases[] = {
      {"Node1/Drop/Door.Sys", "door"},
      {"NODE1\\DROP\\DOOR.SYS", "door"},
      {"node1/drop/door.sys", "door"},
      {(directory.path() / "NODE1").string() + "\\drop\\DOOR.SYS", "door"},
      {"odd\\name", "exact"},  // a name that holds a backslash is taken as it is
  };
  for (const Case& c : cases) {
    DosFiles::Handle handle = -1;
    ASSERT_EQ(files.OpenRead(c.path, handle), 0) << c.path;
    char buffer[8] = {};
    size_t got = 0;
    EXPECT_EQ(files.Read(handle, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, got), c.contents) << c.path;
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_TRUE(files.Exists(c.path)) << c.path;
  }

  DosFiles::Handle handle = -1;
  EXPECT_EQ(files.OpenRead("C:\\NODE1\\DROP\\DOOR.SYS", handle), DosFiles::kPathNotFound);
  // With the directories found despite their case, a missing last name is a missing file; a
  // missing directory, as below, is a missing path.
  EXPECT_EQ(files.OpenRead("NODE1\\DROP\\DORINFO1.DEF", handle), DosFiles::kFileNotFound);
  EXPECT_EQ(files.OpenRead("NODE2\\DOOR.SYS", handle), DosFiles::kPathNotFound);
  EXPECT_FALSE(files.Exists("NODE1\\DROP"));  // a directory, found but not a file
}

// Needs a file system that tells case apart, since both names must exist side by side.
TEST_F(DosFilesTest, AnExactNameWinsAndSeveralCaseMatchesFindNothing) {
  WriteFile("door.sys", "lower");
  WriteFile("DOOR.SYS", "upper");
  DosFiles::Handle handle = -1;
  char buffer[5];
  for (const char* name : {"door.sys", "DOOR.SYS"}) {
    ASSERT_EQ(files.OpenRead(name, handle), 0);
    ASSERT_EQ(files.ReadExactly(handle, buffer, 5), 0);
    EXPECT_EQ(std::string(buffer, 5), name[0] == 'd' ? "lower" : "upper");
    EXPECT_EQ(files.Close(handle), 0);
  }
  // Matches both files but for case and neither exactly. Choosing one would be arbitrary, so the
  // name counts as not found.
  EXPECT_EQ(files.OpenRead("Door.Sys", handle), DosFiles::kFileNotFound);
  EXPECT_FALSE(files.Exists("Door.Sys"));
}

}  // namespace
