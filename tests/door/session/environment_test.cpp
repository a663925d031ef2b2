#include "door/session/environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/comm/digi_port.h"
#include "door/comm/fossil_port.h"
#include "door/comm/uart_port.h"
#include "door/fixed_texts/texts.h"
#include "door/session/session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using pc::DosProfile;
using testing_support::ScratchDirectory;
using testing_support::ScriptedLine;
using testing_support::TestDoor;

// The idle calls a program made, as the DOS model counted them.
struct IdleCalls {
  // DESQview needs three calls for one idle: 101Ah changes to its stack, 1000h gives up the slice,
  // 1025h changes back.
  long desqViewEntry = 0, desqViewSlice = 0, desqViewExit = 0, release = 0, dosIdle = 0;
  // Every counter is compared, so an extra call of another kind fails a test just as a missing one
  // does.
  bool operator==(const IdleCalls&) const = default;
};

// Calls are counted by interrupt and AX value; INT 28h has no function number and is looked up
// under 0.
IdleCalls IdleCallsOf(TestDoor& t) {
  const pc::Dos& dos = t.machine.dos();
  return IdleCalls{dos.CallsTo(0x15, 0x101A), dos.CallsTo(0x15, 0x1000), dos.CallsTo(0x15, 0x1025),
                   dos.CallsTo(0x2F, 0x1680), dos.CallsTo(0x28, 0)};
}

// With this a failed comparison prints the calls by name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const IdleCalls& c) {
  return out << "{INT 15h 101Ah " << c.desqViewEntry << ", 1000h " << c.desqViewSlice << ", 1025h "
             << c.desqViewExit << "; INT 2Fh 1680h " << c.release << "; INT 28h " << c.dosIdle
             << "}";
}

// The values follow the field order: DESQview entry, slice and exit, then INT 2Fh, then INT 28h.
constexpr IdleCalls kDesqViewSlice{1, 1, 1, 0, 0};
constexpr IdleCalls kRelease{0, 0, 0, 1, 0};
constexpr IdleCalls kReleaseAndDosIdle{0, 0, 0, 1, 1};
constexpr IdleCalls kDosIdle{0, 0, 0, 0, 1};

// The row of the local screen that holds `text`, or 0.
int RowShowing(TestDoor& t, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (t.ScreenText(row).find(text) != std::string::npos) return row;
  // Rows count from 1, so 0 can stand for not found.
  return 0;
}

// Detection, the start-up's rule for /W, the report and the idle call, from program
// start to the end of the session start-up, for every environment.
struct StartUpCase {
  const char* name;
  DosProfile profile;
  bool networkIdle;  // /W
  // The code expected once the start-up is over, which for plain DOS differs from what detection
  // alone gives.
  uint8_t code;
  const char* reportLine;
  IdleCalls idle;
};

class EnvironmentStartUpTest : public testing::TestWithParam<StartUpCase> {};

TEST_P(EnvironmentStartUpTest, DetectsReportsAndIdlesAsTheEnvironmentWants) {
  const StartUpCase& c = GetParam();
  ScratchDirectory node;
  ScratchDirectory::Write("pinbod.ctl", "");
  TestDoor t;
  // Detection puts its questions to the DOS model, so the profile has to be in place before the
  // door layer starts.
  t.machine.dos().SetProfile(c.profile);
  std::vector<std::string> parameters{"/F"};  // the maintenance log-on: a local session
  if (c.networkIdle) parameters.push_back("/W");
  t.machine.SetParameters(parameters);

  door::InitialiseDoorLayer(t.door);
  int status = t.machine.RunProgram([&] { door::StartSession(t.door, "pinbod.ctl"); });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.door.multitasker, c.code);
  EXPECT_NE(RowShowing(t, c.reportLine), 0) << c.reportLine;
  EXPECT_EQ(IdleCallsOf(t), c.idle);  // the report ends with one release of the time slice
}

// /W matters only for DOS 5 and later. Detection gives 5 there; without /W the start-up ends with
// 6 and idles by INT 28h, with /W it stays 5 and idles by INT 2Fh. The codes 0, 3 and 4 are the
// same with /W given.
INSTANTIATE_TEST_SUITE_P(
    Environments, EnvironmentStartUpTest,
    testing::Values(
        StartUpCase{"Dos6", DosProfile::Dos6, false, 6, "Dos 5.0+ Detected", kDosIdle},
        StartUpCase{"Dos6NetworkIdle", DosProfile::Dos6, true, 5, "Dos 5.0 with Network Detected",
                    kRelease},
        StartUpCase{"Dos33", DosProfile::Dos33, false, 0, "No Multiplexer Detected", kDosIdle},
        StartUpCase{"Dos33NetworkIdle", DosProfile::Dos33, true, 0, "No Multiplexer Detected",
                    kDosIdle},
        StartUpCase{"DesqView", DosProfile::DesqView, false, 1, "DESQview Detected",
                    kDesqViewSlice},
        StartUpCase{"Windows3", DosProfile::Windows3, false, 2, "Windows 3.xx Detected", kRelease},
        StartUpCase{"WindowsNt", DosProfile::WindowsNt, false, 4, "Win/NT Detected", kRelease},
        StartUpCase{"WindowsNtNetworkIdle", DosProfile::WindowsNt, true, 4, "Win/NT Detected",
                    kRelease},
        StartUpCase{"Os2v1", DosProfile::Os2v1, false, 3, "OS/2 Detected", kReleaseAndDosIdle},
        StartUpCase{"Os2v2", DosProfile::Os2v2, true, 3, "OS/2 Detected", kReleaseAndDosIdle}),
    [](const testing::TestParamInfo<StartUpCase>& info) { return info.param.name; });

TEST(EnvironmentTest, DetectionAsksOnlyWhatTheEarlierAnswersLeaveOpen) {
  struct Case {
    DosProfile profile;
    uint8_t code;
    long desqViewChecks, windowsChecks, trueVersionCalls;
  };
  // The order of questions shows in the counts. The version call alone settles OS/2; DESQview is
  // asked for next, then Windows. The true version is asked for only when neither answers and the
  // DOS version is high enough, so Dos33 stops before it, while Dos6 and WindowsNt need it to be
  // told apart.
  const Case cases[] = {
      {DosProfile::Dos6, 5, 1, 1, 1},      {DosProfile::Dos33, 0, 1, 1, 0},
      {DosProfile::DesqView, 1, 1, 0, 0},  {DosProfile::Windows3, 2, 1, 1, 0},
      {DosProfile::WindowsNt, 4, 1, 1, 1}, {DosProfile::Os2v1, 3, 0, 0, 0},
      {DosProfile::Os2v2, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.machine.dos().SetProfile(c.profile);
    t.door.multitasker = door::kDosFive;  // detection starts from nothing
    door::DetectMultitasker(t.door);
    const pc::Dos& dos = t.machine.dos();
    SCOPED_TRACE(static_cast<int>(c.profile));
    EXPECT_EQ(t.door.multitasker, c.code);
    EXPECT_EQ(dos.CallsTo(0x21, 0x3000), 1);
    EXPECT_EQ(dos.CallsTo(0x21, 0x2B01), c.desqViewChecks);
    EXPECT_EQ(dos.CallsTo(0x2F, 0x1600), c.windowsChecks);
    EXPECT_EQ(dos.CallsTo(0x21, 0x3306), c.trueVersionCalls);
  }
}

TEST(EnvironmentTest, AnyOtherCodeIdlesWithDosAndReportsNoMultiplexer) {
  // Codes 0 to 6 have a meaning in the tables above; these lie just past them and at the top of
  // the byte.
  for (uint8_t code : {7, 200, 255}) {
    TestDoor t;
    t.door.multitasker = static_cast<door::MultitaskerKind>(code);
    door::ReleaseTimeSlice(t.door);
    // Counted before the report, which gives up a time slice of its own and would make it two.
    EXPECT_EQ(IdleCallsOf(t), kDosIdle) << int(code);
    door::ReportEnvironment(t.door, "");
    EXPECT_EQ(RowShowing(t, "No Multiplexer Detected"), 1) << int(code);
  }
}

class EnvironmentReportTest : public testing::Test {
 protected:
  void SetUp() override {
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
    t.TakeSent();
    t.door.multitasker = door::kWindowsNt;
  }
  TestDoor t;
};

TEST_F(EnvironmentReportTest, ShowsTheDriverOnlyWithFossilOrDigi) {
  struct Case {
    const door::PortBackEnd& backEnd;
    const char* sent;
  };
  const Case cases[] = {
      {door::kFossilPort, "\x1b[32m\x1b[1;32m\x1b[0m"},
      {door::kDigiPort, "\x1b[32m\x1b[1;32m\x1b[0m"},
      {door::kUartPort, "\x1b[32m\x1b[0m"},
  };
  for (const Case& c : cases) {
    t.console().ClearWindow();
    t.door.config.control.portBackEnd = &c.backEnd;
    door::ReportEnvironment(t.door, "X00 FOSSIL driver 1.50");

    // Only the colours reach the caller; the lines are for the sysop.
    EXPECT_EQ(t.TakeSent(), c.sent);
    EXPECT_EQ(t.ScreenText(1, 1, 15), "Win/NT Detected");
    EXPECT_EQ(t.AttributeAt(1, 1), 0x02);  // green on black
    bool driverShown = &c.backEnd != &door::kUartPort;
    EXPECT_EQ(t.ScreenText(2, 1, 22),
              driverShown ? "X00 FOSSIL driver 1.50" : std::string(22, ' '));
    if (driverShown) {
      EXPECT_EQ(t.AttributeAt(1, 2), 0x0A);  // light green
    }
    EXPECT_EQ(t.door.colours.currentFore, 7);
    EXPECT_EQ(t.door.colours.currentBack, 0);
  }
  EXPECT_EQ(t.machine.dos().CallsTo(0x2F, 0x1680), 3);
}

// A caller line whose carrier drops once the door has sent `marker`.
class CarrierDropsAfter final : public host::Line {
 public:
  CarrierDropsAfter(ScriptedLine& line, std::string marker) : line_(line), marker_(marker) {}
  std::optional<uint8_t> Receive() override { return line_.Receive(); }
  bool ReceiveReady() override { return line_.ReceiveReady(); }
  void Send(uint8_t byte) override { line_.Send(byte); }
  void Flush() override {}
  void DiscardOutput() override { line_.DiscardOutput(); }
  void DiscardInput() override { line_.DiscardInput(); }
  size_t OutputPending() override { return 0; }
  // Worked out afresh from what the scripted line has been sent, so the carrier is there until the
  // marker is complete and gone right after it.
  bool CarrierDetect() override { return line_.sent.find(marker_) == std::string::npos; }
  bool ClearToSend() override { return true; }
  void SetDataTerminalReady(bool) override {}
  void SetRate(uint32_t) override {}
  // There is no descriptor to wait on; the answers come from the script.
  int ReadinessDescriptor() override { return -1; }

 private:
  ScriptedLine& line_;
  std::string marker_;
};

constexpr char kRipQuery[] = "\x1b[!";

class RipTest : public testing::Test {
 protected:
  void SetUp() override {
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
    t.TakeSent();
  }
  // Runs DetectRip; the result, and how long it took on the virtual clock.
  bool Detect() {
    int64_t start = t.clock.milliseconds;
    bool rip = door::DetectRip(t.door);
    elapsedMs = t.clock.milliseconds - start;
    return rip;
  }
  // What the caller typed and the door has not read.
  std::string Unread() { return std::string(t.caller.incoming.begin(), t.caller.incoming.end()); }

  TestDoor t;
  int64_t elapsedMs = 0;
};

TEST_F(RipTest, ARipAnswerEndsTheWaitAtItsFourteenthCharacter) {
  t.caller.TypeWhenSent(kRipQuery, "RIPSCRIP015400\rmore");
  EXPECT_TRUE(Detect());
  EXPECT_EQ(elapsedMs, 222 + 14 * 2);
  EXPECT_EQ(Unread(), "more");  // the CR after the answer was read and dropped
  EXPECT_TRUE(t.door.keyInput.lastKeyRemote);
  EXPECT_EQ(t.TakeSent(), "\x1b[0;30m\r\n\x1b[!\r\n");
  EXPECT_EQ(t.ScreenText(1), std::string(80, ' '));
  EXPECT_EQ(t.ScreenText(2, 1, 16), "Checking for RIP");
  EXPECT_EQ(t.ScreenText(3, 1, 12), "Rip Detected");
}

TEST_F(RipTest, OnlyAnAnswerBeginningWithRipInCapitalsCounts) {
  struct Case {
    const char* answer;
    bool rip;
    const char* unread;
  };
  // Three letters are enough, but they must be the first three. An answer that is turned down
  // keeps its CR in the input, unlike one that is accepted.
  const Case cases[] = {
      {"RIPSCRIP01", true, ""},  // short: taken once the wait is over
      {"RIP", true, ""},
      {"ripscrip015400\rX", false, "\rX"},
      {"RiPSCRIP015400", false, ""},
      {"xRIPSCRIP01540", false, ""},
  };
  for (const Case& c : cases) {
    TestDoor fresh;
    fresh.console().SetWindow(1, 1, 80, 24);
    fresh.ConnectCaller();
    fresh.caller.TypeWhenSent(kRipQuery, c.answer);
    EXPECT_EQ(door::DetectRip(fresh.door), c.rip) << c.answer;
    EXPECT_EQ(std::string(fresh.caller.incoming.begin(), fresh.caller.incoming.end()), c.unread)
        << c.answer;
    EXPECT_EQ(fresh.ScreenText(3, 1, 12), c.rip ? "Rip Detected" : std::string(12, ' '))
        << c.answer;
  }
}

TEST_F(RipTest, NoAnswerWaitsAboutASecondAndAHalfGivingTimeBack) {
  EXPECT_FALSE(Detect());
  EXPECT_GE(elapsedMs, 222 + 667 * 2);
  EXPECT_LT(elapsedMs, 1700);
  EXPECT_EQ(t.machine.dos().CallsTo(0x28, 0), 667 / 50);  // every 50th poll with nothing
  EXPECT_FALSE(t.door.keyInput.lastKeyRemote);
  EXPECT_EQ(t.TakeSent(), "\x1b[0;30m\r\n\x1b[!\r\n");
  EXPECT_EQ(t.ScreenText(3), std::string(80, ' '));
}

TEST_F(RipTest, CarrierLostDuringTheWaitEndsTheProgram) {
  CarrierDropsAfter line(t.caller, kRipQuery);
  t.machine.AttachLine(1, &line);
  int status = t.machine.RunProgram([&] { door::DetectRip(t.door); });
  EXPECT_EQ(status, 0);
  EXPECT_NE(RowShowing(t, std::string(texts::kCarrierDropped)), 0);
  // The line end that follows the query in the other tests is missing, because the program ended
  // inside the wait.
  EXPECT_EQ(t.TakeSent(), "\x1b[0;30m\r\n\x1b[!");
}

TEST_F(RipTest, ALocalSessionIsNotAsked) {
  t.door.config.caller.localOnly = true;
  EXPECT_FALSE(Detect());
  EXPECT_EQ(elapsedMs, 0);
  EXPECT_EQ(t.TakeSent(), "");
  EXPECT_EQ(t.ScreenText(2), std::string(80, ' '));
}

}  // namespace
