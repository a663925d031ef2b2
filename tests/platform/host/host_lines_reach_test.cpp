/*
 * Checks SettingReaches against live descriptors: each table row pairs a line setting with a
 * descriptor and says whether both lead to the same terminal or file. Two ptys give a matching and
 * a differing terminal, and a scratch file gives the case without a terminal. The descriptors stay
 * open until the table has run, because some settings carry their numbers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_lines.h"
#include "tests/support/scratch_directory.h"

namespace host {
namespace {

// A pty whose terminal side is open twice, as a caller's line and as a program's
// standard error would be.
struct Pty {
  Pty() {
    char name[64];
    openpty(&master, &slave, name, nullptr, nullptr);
    path = name;
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  int master = -1, slave = -1;
  std::string path;
};

TEST(SettingReachesTest, ALineReachesTheTerminalOrFileBehindADescriptor) {
  testing_support::ScratchDirectory dir;
  Pty caller, sysop;
  // The second open gives the same terminal another number, so comparing numbers alone would fail
  // the second row. O_NOCTTY keeps it from becoming the controlling terminal.
  int sameTerminal = open(caller.path.c_str(), O_RDWR | O_NOCTTY);
  testing_support::ScratchDirectory::Write("log", "");
  int file = open("log", O_RDONLY);
  const struct {
    std::string setting;
    int descriptor;
    bool reaches;
  } cases[] = {
      {caller.path, caller.slave, true},
      {caller.path, sameTerminal, true},
      {caller.path, sysop.slave, false},
      {"fd:" + std::to_string(caller.slave), sameTerminal, true},
      {"fd:" + std::to_string(file), sameTerminal, false},
      {"log", file, true},
      {"/dev/ttyS3", sameTerminal, false},
      {"fd:999", sameTerminal, false},
      {"telnet:fd:" + std::to_string(caller.slave), sameTerminal, true},
      {"tcp:127.0.0.1:23", sameTerminal, false},
      {caller.path, 999, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettingReaches(c.setting, c.descriptor), c.reaches)
        << c.setting << " and descriptor " << c.descriptor;
  close(sameTerminal);
  close(file);
}

}  // namespace
}  // namespace host
