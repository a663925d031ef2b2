#include "door/session/session.h"

#include <gtest/gtest.h>

#include "door/screen/video.h"
#include "door/session/terminal.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::ScratchDirectory;

class SessionTest : public ::testing::Test {
 protected:
  // Starts the session and runs `flow`; the exit status.
  int Run(
      std::vector<std::string> parameters, const std::function<void()>& flow = [] {}) {
    t.machine.SetParameters(std::move(parameters));
    return t.machine.RunProgram([&] {
      door::StartSession(t.door, "pinbod.ctl");
      flow();
    });
  }
  void LocalNode() { ScratchDirectory::Write("pinbod.ctl", "BBSTYPE LOCAL\r\n"); }

  ScratchDirectory dir;
  testing_support::TestDoor t;
};

TEST_F(SessionTest, LocalSessionOpensNoPortAndSendsNoRipQuery) {
  LocalNode();
  t.machine.AttachLine(1, &t.caller);
  t.TypeLocal("\r");
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(t.door.config.localOnly);
  EXPECT_FALSE(t.door.portOpen);
  EXPECT_EQ(t.door.config.graphicsLevel, 3);
  EXPECT_EQ(t.TakeSent(), "");
  EXPECT_FALSE(t.ScreenShows("Checking for RIP"));
  // Light grey on black when the session is up.
  EXPECT_EQ(t.door.colours.currentFore, 7);
  EXPECT_EQ(t.door.colours.currentBack, 0);
}

TEST_F(SessionTest, RipSwitchInALocalSessionGivesTheRipLevel) {
  LocalNode();
  t.TypeLocal("\r");
  EXPECT_EQ(Run({"/R"}), 0);
  EXPECT_EQ(t.door.config.graphicsLevel, 5);
}

TEST_F(SessionTest, CallerNamesAreUpperCaseAndAtMost30Bytes) {
  LocalNode();
  std::string first(40, 'a');
  t.TypeLocal(first + " van\r");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(t.door.config.userFirstName, std::string(30, 'A'));
  EXPECT_EQ(t.door.config.userLastName, "VAN");
}

TEST_F(SessionTest, SwitchedOffLocalScreenShowsOnlyTheNotice) {
  LocalNode();
  t.TypeLocal("\r");
  EXPECT_EQ(Run({"/V"},
                [&] {
                  door::ClearScreen(t.door);
                  door::Print(t.door, "hidden");
                }),
            0);
  std::string title(testing_support::kTestProgram.title);
  EXPECT_EQ(t.ScreenText(10, 20, 59), title);
  EXPECT_EQ(t.ScreenText(12, 26, 54), "Local screen mode turned off.");
  EXPECT_FALSE(t.ScreenShows("hidden"));
  EXPECT_EQ(t.AttributeAt(1, 1), 0x17);
}

TEST_F(SessionTest, VideoModeIsPutBackOnlyWhenTheProgramChangedIt) {
  LocalNode();
  t.TypeLocal("\r");
  EXPECT_EQ(Run({},
                [&] {
                  pc::Registers r;
                  r.ax = 0x0001;  // 40-column text mode
                  t.machine.Interrupt(0x10, r);
                }),
            0);
  EXPECT_EQ(t.machine.video().mode(), 3);

  // Left alone, the mode is not set again, so the last screen stays for the sysop.
  testing_support::TestDoor other;
  other.machine.SetParameters({});
  other.TypeLocal("\r");
  other.machine.RunProgram([&] {
    door::StartSession(other.door, "pinbod.ctl");
    door::Print(other.door, "last words");
  });
  EXPECT_TRUE(other.ScreenShows("last words"));
}

// The sample DOOR.SYS for a caller on COM1 at 2400 bits per second.
std::string RemoteDoorSys() {
  std::string sample = ScratchDirectory::Read(PINBOD_NODE_DIR "/samples/DOOR.SYS");
  return "COM1:\r\n2400" + sample.substr(sample.find("\r\n0\r\n") + 3);
}

struct EndRoute {
  const char* name;
  const char* controlFile;
  std::vector<std::string> parameters;
  const char* shown;  // what the sysop sees of the route
  bool callerOnCom1 = false;
  bool carrier = true;
};

class SessionEndTest : public SessionTest, public ::testing::WithParamInterface<EndRoute> {};

// Every way out runs the session exit handler: the normal cursor is back.
TEST_P(SessionEndTest, RunsTheExitHandler) {
  const EndRoute& route = GetParam();
  if (route.controlFile != nullptr) ScratchDirectory::Write("pinbod.ctl", route.controlFile);
  ScratchDirectory::Write("DOOR.SYS", RemoteDoorSys());
  if (route.callerOnCom1) t.machine.AttachLine(1, &t.caller);
  t.caller.carrier = route.carrier;
  t.TypeLocal("\r");
  door::HideCursor(t.machine);
  EXPECT_EQ(Run(route.parameters, [&] { door::HideCursor(t.machine); }), 0);
  EXPECT_TRUE(t.machine.video().cursorVisible());
  EXPECT_EQ(t.machine.video().cursorStart(), 14);
  EXPECT_TRUE(t.ScreenShows(route.shown)) << route.shown;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, SessionEndTest,
    ::testing::Values(
        EndRoute{"NormalEnd", "BBSTYPE LOCAL\r\n", {}, "No Multiplexer Detected"},
        EndRoute{"ControlFileMissing",
                 nullptr,
                 {},
                 "ERROR: Configuration file, pinbod.ctl, is missing!"},
        EndRoute{"InvalidParameter", "BBSTYPE NONE\r\n", {}, "ERROR: Invalid parameter"},
        EndRoute{"DropFileMissing",
                 "BBSTYPE PCB15\r\n",
                 {},
                 "ERROR: ... Unable to open pcboard.sys file..."},
        // The FOSSIL finds no line on COM1: the port did not open.
        EndRoute{"PortFailed",
                 "BBSTYPE DOORSYS\r\nFOSSIL\r\n",
                 {},
                 "Fossil was not initialized properly! You should change to INTERNAL"},
        EndRoute{"CarrierLost",
                 "BBSTYPE DOORSYS\r\nFOSSIL\r\n",
                 {},
                 "Carrier Dropped, returning to BBS.",
                 true,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
