// What the machine does while a line holds the program in a wait for room: the stall
// limit, the termination signals and the program's own work, and after the end nobody
// waits for output that was not taken.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "platform/host/signals.h"
#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_line.h"

namespace {

class MachineWaitsTest : public ::testing::Test {
 protected:
  MachineWaitsTest() {
    machine.AttachLine(1, &line);
    machine.SetWaitLimits({2, 30});
  }
  // The line asks, having taken nothing for `stalledMs`: whether it goes on waiting.
  bool Ask(int64_t stalledMs) { return line.waitService(stalledMs); }

  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  testing_support::ScriptedLine line;
};

TEST_F(MachineWaitsTest, ALineIsWaitedForUpToTheStallLimitThenLetGo) {
  EXPECT_TRUE(Ask(0));
  EXPECT_TRUE(Ask(1999));
  EXPECT_EQ(machine.lineLossCause(), "");
  EXPECT_FALSE(Ask(2000));
  EXPECT_EQ(machine.lineLossCause(), "the line took no output for 2 s");
}

TEST_F(MachineWaitsTest, TheProgramsWorkRunsAtEachAskButNotFromAWaitOfItsOwn) {
  int runs = 0;
  bool inner = false;
  machine.SetBlockedWaitWork([&] {
    ++runs;
    inner = Ask(0);
  });
  EXPECT_TRUE(Ask(0));
  EXPECT_TRUE(Ask(0));
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(inner);
}

// Ended from inside a wait (by the program's work or a signal), the program's exit work
// waits for that line no more; after an ordinary end the last output is still waited for.
TEST(MachineEndInWaitTest, OnlyAnEndInsideAWaitLetsTheLineGoOnTheWayOut) {
  using Program = std::function<void(pc::Machine&, testing_support::ScriptedLine&)>;
  struct Case {
    const char* name;
    Program program;
    const char* how;
    bool drainWaits;
  };
  host::CatchTerminationSignals();
  const Case cases[] = {
      {"the program's work ends it",
       [](pc::Machine& machine, testing_support::ScriptedLine& line) {
         machine.SetBlockedWaitWork([&machine] { machine.EndProgram(0); });
         line.waitService(0);
       },
       "normal end", false},
      {"a termination signal",
       [](pc::Machine&, testing_support::ScriptedLine& line) {
         std::raise(SIGTERM);
         line.waitService(0);
       },
       "stopped by a signal", false},
      {"an ordinary end", [](pc::Machine&, testing_support::ScriptedLine&) {}, "normal end", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ManualClock clock;
    pc::Machine machine{clock, nullptr};
    testing_support::ScriptedLine line;
    machine.AttachLine(1, &line);
    bool drainWaits = !c.drainWaits;
    bool returned = false;
    machine.RunProgram([&] {
      machine.AddExitWork([&] { drainWaits = line.waitService(0); });
      c.program(machine, line);
      returned = true;
    });
    EXPECT_EQ(returned, c.drainWaits);
    EXPECT_EQ(machine.report().exitNote().how, std::string(c.how));
    EXPECT_EQ(drainWaits, c.drainWaits);
  }
}

}  // namespace
