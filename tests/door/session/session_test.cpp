#include "door/session/session.h"

#include <gtest/gtest.h>

#include "door/screen/video.h"
#include "door/session/terminal.h"
#include "door/state/fatal_start_error.h"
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

  // Declared before the door, so the directory is removed after the door is gone.
  ScratchDirectory dir;
  testing_support::TestDoor t;
};

TEST_F(SessionTest, LocalSessionOpensNoPortAndSendsNoRipQuery) {
  LocalNode();
  t.machine.AttachLine(1, &t.caller);
  t.TypeLocal("\r");
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(t.door.config.caller.localOnly);
  EXPECT_FALSE(t.door.portOpen);
  EXPECT_EQ(t.door.config.caller.graphicsLevel, 3);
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
  EXPECT_EQ(t.door.config.caller.graphicsLevel, 5);
}

TEST_F(SessionTest, CallerNamesAreUpperCaseAndAtMost30Bytes) {
  LocalNode();
  std::string first(40, 'a');
  t.TypeLocal(first + " van\r");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(t.door.config.caller.userFirstName, std::string(30, 'A'));
  EXPECT_EQ(t.door.config.caller.userLastName, "VAN");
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
  // 0x17 is light grey on blue, the notice's own colours; the cleared screen and the text printed
  // by the flow did not touch it.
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
  // Mode 3 is the 80-column colour text mode the program started in.
  EXPECT_EQ(t.machine.video().mode(), 3);

  // Left alone, the mode is not set again, so the last screen stays for the sysop.
  testing_support::TestDoor other;
  // The second door uses the same control file, still in the scratch directory. Setting a mode
  // clears the screen, so the last words can only be seen if no mode was set.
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
  // The search finds the line holding just 0, the sample's speed. Skipping three bytes drops the
  // CR LF and the 0 but keeps the CR LF after it, so 2400 takes its place and the remaining lines
  // keep their order.
  return "COM1:\r\n2400" + sample.substr(sample.find("\r\n0\r\n") + 3);
}

struct EndRoute {
  const char* name;
  const char* controlFile;
  std::vector<std::string> parameters;
  const char* shown;  // what the sysop sees of the route
  const char* how;    // the program's last word: for a log,
  const char* line;   // and for the sysop once the screen is gone
  int status = 0;     // a session that never started says so to its host
  // Without a line on COM1 a remote session cannot open its port; with one, the carrier decides.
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
  EXPECT_EQ(Run(route.parameters, [&] { door::HideCursor(t.machine); }), route.status);
  EXPECT_TRUE(t.machine.video().cursorVisible());
  EXPECT_EQ(t.machine.video().cursorStart(), 14);
  EXPECT_TRUE(t.ScreenShows(route.shown)) << route.shown;
  EXPECT_EQ(t.machine.report().exitNote().how, route.how);
  EXPECT_EQ(t.machine.report().exitNote().line, route.line);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, SessionEndTest,
    ::testing::Values(
        EndRoute{"NormalEnd", "BBSTYPE LOCAL\r\n", {}, "No Multiplexer Detected", "normal end", ""},
        EndRoute{"ControlFileMissing",
                 nullptr,
                 {},
                 "ERROR: Configuration file, pinbod.ctl, is missing!",
                 "start error",
                 "ERROR: Configuration file, pinbod.ctl, is missing! (neither it nor "
                 "ravkit.ctl could be opened)",
                 door::kControlFileFaulty},
        EndRoute{"InvalidParameter",
                 "MONO\r\n; the board\r\nBBSTYPE NONE\r\n",
                 {},
                 "ERROR: Invalid parameter",
                 "start error",
                 "ERROR: Invalid parameter (pinbod.ctl, line 3: BBSTYPE NONE: not a BBS type "
                 "the door knows (see pinbod.ctl(5)))",
                 door::kControlFileFaulty},
        EndRoute{"DropFileMissing",
                 "BBSTYPE PCB15\r\n",
                 {"/Pnowhere"},
                 "ERROR: ... Unable to open pcboard.sys file...",
                 "start error",
                 "ERROR: ... Unable to open pcboard.sys file... (NOWHERE\\PCBoard.Sys: path "
                 "not found)",
                 door::kDropFileMissing},
        // The FOSSIL finds no line on COM1: the port did not open.
        EndRoute{"PortFailed",
                 "BBSTYPE DOORSYS\r\nFOSSIL\r\n",
                 {},
                 "Fossil was not initialized properly! You should change to INTERNAL",
                 "port failed",
                 "COM1: Fossil was not initialized properly! You should change to INTERNAL "
                 "communications routines.",
                 door::kCallerLineFailed},
        EndRoute{"InternalPortFailed",
                 "BBSTYPE DOORSYS\r\nPORT1 0 4\r\n",
                 {},
                 "",
                 "port failed",
                 "COM1: the port could not be opened.",
                 door::kCallerLineFailed},
        EndRoute{"CarrierLost",
                 "BBSTYPE DOORSYS\r\nFOSSIL\r\n",
                 {},
                 "Carrier Dropped, returning to BBS.",
                 "carrier lost",
                 "Carrier Dropped, returning to BBS.",
                 0,
                 true,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the session is up, the host learns who it is for and where the caller is.
TEST_F(SessionTest, ReportsTheSessionOnceItIsUp) {
  ScratchDirectory::Write("pinbod.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
  ScratchDirectory::Write("DOOR.SYS", RemoteDoorSys());
  t.machine.AttachLine(1, &t.caller);
  std::vector<pc::SessionFacts> reported;
  t.machine.report().SetSessionListener(
      [&](const pc::SessionFacts& facts) { reported.push_back(facts); });
  // The check inside the flow shows that the report is made before StartSession returns; the one
  // after the run shows that ending adds no second.
  EXPECT_EQ(Run({"/N3"}, [&] { EXPECT_EQ(reported.size(), 1u); }), 0);
  // Fatal on purpose: the lines below read the first element.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].node, 3);
  EXPECT_EQ(reported[0].caller, "MARA QUILL");
  EXPECT_EQ(reported[0].comPort, 1);

  // A local session is on no port; a session that never came up is not reported.
  LocalNode();
  // The drop file for COM1 is still there, but BBSTYPE LOCAL leaves it out of account, so the port
  // is 0.
  testing_support::TestDoor local;
  local.TypeLocal("ann lee\r");
  local.machine.RunProgram([&] { door::StartSession(local.door, "pinbod.ctl"); });
  EXPECT_EQ(local.machine.report().session().comPort, 0);
  EXPECT_EQ(local.machine.report().session().caller, "ANN LEE");
  // With no control file the start-up ends early, before there is a session to report.
  std::filesystem::remove("pinbod.ctl");
  testing_support::TestDoor failed;
  failed.machine.RunProgram([&] { door::StartSession(failed.door, "pinbod.ctl"); });
  EXPECT_FALSE(failed.machine.report().sessionReported());
}

}  // namespace
