// A program with no sysop's terminal: a local session, which only the sysop could type
// at, ends before it waits; a remote one comes up as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/session/session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::ScratchDirectory;

struct NoTerminalCase {
  const char* name;
  const char* controlFile;
  std::vector<std::string> parameters;
  bool callerOnCom1;  // DOOR.SYS names COM1, where the caller is; else COM0, a local session
  int status;
  bool sessionUp;
};

TEST(NoSysopTerminalTest, LocalSessionsEndAtOnceRemoteOnesGoOn) {
  const NoTerminalCase cases[] = {
      {"local log-on", "BBSTYPE LOCAL\r\n", {}, false, door::kNoSysopTerminalStatus, false},
      {"local log-on by switch",
       "BBSTYPE DOORSYS\r\n",
       {"/L"},
       true,
       door::kNoSysopTerminalStatus,
       false},
      {"maintenance log-on",
       "BBSTYPE DOORSYS\r\n",
       {"/F"},
       true,
       door::kNoSysopTerminalStatus,
       false},
      {"local drop file",
       "BBSTYPE DOORSYS\r\nFOSSIL\r\n",
       {},
       false,
       door::kNoSysopTerminalStatus,
       false},
      {"remote drop file", "BBSTYPE DOORSYS\r\nFOSSIL\r\n", {}, true, 0, true},
  };
  std::string sample = ScratchDirectory::Read(PINBOD_NODE_DIR "/samples/DOOR.SYS");
  for (const NoTerminalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    testing_support::TestDoor t;
    ScratchDirectory::Write("pinbod.ctl", c.controlFile);
    ScratchDirectory::Write("DOOR.SYS", c.callerOnCom1 ? "COM1:" + sample.substr(5) : sample);
    if (c.callerOnCom1) t.machine.AttachLine(1, &t.caller);
    t.machine.SetParameters(c.parameters);
    t.machine.SetNoSysopTerminal();
    bool sessionUp = false;
    EXPECT_EQ(t.machine.RunProgram([&] {
      door::StartSession(t.door, "pinbod.ctl");
      sessionUp = true;
    }),
              c.status);
    EXPECT_EQ(sessionUp, c.sessionUp);
    EXPECT_FALSE(t.ScreenShows("Please enter your name"));
  }
}

}  // namespace
