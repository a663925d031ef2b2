#include "platform/host/session_log.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_directory.h"

namespace host {
namespace {

using testing_support::ScratchDirectory;

// Single digits must be padded, so 9, 5, 7 becomes 09:05:07. The last field, 42, does not appear
// in the lines.
constexpr DateTime kNow{2026, 12, 24, 9, 5, 7, 42};

TEST(SessionLogTest, LinesSayWhenWhoWhereAndHowItEnded) {
  SessionLogEntry remote{"pinbod[812]", "3", "MARA QUILL", "COM1 stdio"};
  EXPECT_EQ(SessionStartLine(kNow, remote),
            "2026-12-24 09:05:07 pinbod[812] start node=3 caller=\"MARA QUILL\" "
            "line=\"COM1 stdio\"");
  EXPECT_EQ(SessionEndLine(kNow, remote, "carrier lost", 0),
            "2026-12-24 09:05:07 pinbod[812] end node=3 caller=\"MARA QUILL\" "
            "line=\"COM1 stdio\" how=\"carrier lost\" status=0");
  // Before the session came up nothing is known of it; a name cannot break the line.
  SessionLogEntry odd{"pinview[9]", "-", "A \"B\"\nC", "-"};
  EXPECT_EQ(SessionEndLine(kNow, odd, "start error", 0),
            "2026-12-24 09:05:07 pinview[9] end node=- caller=\"A 'B' C\" line=\"-\" "
            "how=\"start error\" status=0");
  // A session that failed says why; a fault it went on with is a line of its own.
  EXPECT_EQ(SessionEndLine(kNow, odd, "start error", 66, "ERROR: Cannot load DOOR.SYS (\"x\")"),
            "2026-12-24 09:05:07 pinview[9] end node=- caller=\"A 'B' C\" line=\"-\" "
            "how=\"start error\" status=66 why=\"ERROR: Cannot load DOOR.SYS ('x')\"");
  EXPECT_EQ(SessionNoticeLine(kNow, remote, "pinbod.ans is missing"),
            "2026-12-24 09:05:07 pinbod[812] notice node=3 caller=\"MARA QUILL\" "
            "line=\"COM1 stdio\" what=\"pinbod.ans is missing\"");
}

TEST(SessionLogTest, ProgramsSharingTheFileAppendWholeLines) {
  ScratchDirectory dir;
  ScratchDirectory::Write("sessions.log", "kept\n");
  // Each log has its own open file. Without appending, the second would write from its own
  // position over the first one's text.
  SessionLog node1, node2;
  std::string error;
  ASSERT_TRUE(node1.Open("sessions.log", error)) << error;
  ASSERT_TRUE(node2.Open("sessions.log", error)) << error;
  node1.Write("one start");
  node2.Write("two start");
  node1.Write("one end");
  node2.Write("two end");
  // Read while both logs are still open, so each Write must have reached the file by itself,
  // newline included.
  EXPECT_EQ(ScratchDirectory::Read("sessions.log"),
            "kept\none start\ntwo start\none end\ntwo end\n");
}

TEST(SessionLogTest, ALogThatCannotBeOpenedSaysWhyAndWritesNothing) {
  ScratchDirectory dir;
  SessionLog off;
  std::string error;
  EXPECT_FALSE(off.Open("no/such/dir/sessions.log", error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(off.on());
  EXPECT_EQ(off.Write("lost"), "");  // harmless
}

TEST(SessionLogTest, ALogThatCannotBeWrittenSaysWhyOnce) {
  SessionLog full;
  std::string error;
  ASSERT_TRUE(full.Open("/dev/full", error)) << error;
  EXPECT_EQ(full.Write("one"), "No space left on device");
  EXPECT_EQ(full.Write("two"), "");
}

}  // namespace
}  // namespace host
