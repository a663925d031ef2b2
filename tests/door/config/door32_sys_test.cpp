// DOOR32.SYS: where the caller's line is, whose name goes on the wall, and the fields that
// map onto the session; then the file as the dispatch finds and reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/state/fatal_start_error.h"
#include "tests/door/config/drop_file_fixture.h"

namespace {

using testing_support::DropFileTest;
using testing_support::DropLines;
using testing_support::DropText;
using testing_support::LinesOf;
using testing_support::LinesRead;
using testing_support::ScratchDirectory;
using Lines = std::vector<std::string>;

// A caller on socket 5 in telnet: alias Mara Quill, security 20, 45 minutes, ANSI, node 3.
std::string Door32Text(const DropLines& changes = {}) {
  return DropText(LinesRead(door::kDoor32),
                  {{1, "2"},
                   {2, "5"},
                   {3, "115200"},
                   {4, "Quillmere BBS 1.0"},
                   {5, "17"},
                   {6, "Jonas Berger"},
                   {7, "mara quill"},
                   {8, "20"},
                   {9, "45"},
                   {10, "1"},
                   {11, "3"}},
                  changes);
}

TEST(Door32SysParserTest, TheCallersLine) {
  struct Case {
    std::string commType, handle;
    bool sysopAtKeyboard;
    uint8_t controlPort;
    bool localOnly;
    int callerSocket;
    uint8_t comPort;
  };
  const Case cases[] = {
      {"2", "5", true, 0, false, 5, 1},     // the socket, on COM1 without a COMPORT
      {"2", "5", true, 3, false, 5, 3},     // on the control file's port
      {"2", " 7 ", false, 0, false, 7, 1},  // blanks round the numbers
      {"2", "-1", true, 0, false, -1, 1},   // no socket: the COM port's line (stdio)
      {"2", "0", true, 0, false, -1, 1},
      {"1", "4", true, 2, false, -1, 2},  // serial: the line the settings name
      {"1", "-1", false, 0, false, -1, 1},
      {"0", "-1", true, 0, true, -1, 1},  // the sysop's own session
      {"0", "0", true, 0, true, -1, 1},
      {"0", "-1", false, 0, false, -1, 1},  // no sysop's keyboard: the caller is on the line
      {"0", "9", false, 0, false, -1, 1},   // the host's own socket, never used
  };
  for (const Case& c : cases) {
    door::SessionConfig config;
    config.control.comPort = c.controlPort;
    std::string fault = door::ParseDoor32Sys(LinesOf(Door32Text({{1, c.commType}, {2, c.handle}})),
                                             config, c.sysopAtKeyboard);
    std::string what = c.commType + " '" + c.handle + "' " + (c.sysopAtKeyboard ? "sysop" : "");
    EXPECT_EQ(fault, "") << what;
    EXPECT_EQ(config.caller.localOnly, c.localOnly) << what;
    EXPECT_EQ(config.caller.callerSocket, c.callerSocket) << what;
    EXPECT_EQ(config.control.comPort, c.comPort) << what;
  }
}

// Each row spoils one line of an otherwise good text, so the message can come from that line
// alone. For the handle, -1 is allowed as "no socket" but -2 is refused, and so are trailing
// letters and a number too large to hold.
TEST(Door32SysParserTest, ALineTheDoorCannotPlaceIsAStartUpError) {
  const std::pair<DropLines, const char*> cases[] = {
      {{{1, "3"}}, "Invalid comm type in DOOR32.SYS"},
      {{{1, "-1"}}, "Invalid comm type in DOOR32.SYS"},
      {{{1, ""}}, "Invalid comm type in DOOR32.SYS"},
      {{{1, "telnet"}}, "Invalid comm type in DOOR32.SYS"},
      {{{2, ""}}, "Invalid comm handle in DOOR32.SYS"},
      {{{2, "-2"}}, "Invalid comm handle in DOOR32.SYS"},
      {{{2, "5x"}}, "Invalid comm handle in DOOR32.SYS"},
      {{{2, "99999999999"}}, "Invalid comm handle in DOOR32.SYS"},
  };
  for (const auto& [changes, fault] : cases) {
    door::SessionConfig config;
    // The label is the value of the first changed line, so a row added here must hold at least one
    // change.
    EXPECT_EQ(door::ParseDoor32Sys(LinesOf(Door32Text(changes)), config, true), fault)
        << changes.begin()->second;
  }
  door::SessionConfig config;
  EXPECT_EQ(door::ParseDoor32Sys(LinesOf(""), config, true), "Invalid comm type in DOOR32.SYS");
}

TEST(Door32SysParserTest, TheFieldsOfTheSession) {
  door::SessionConfig config;
  ASSERT_EQ(door::ParseDoor32Sys(LinesOf(Door32Text()), config, false), "");
  EXPECT_EQ(config.caller.baudRate, 115200u);
  EXPECT_EQ(config.caller.securityLevel, 20);
  EXPECT_EQ(config.caller.minutesAllowed, 45);
  EXPECT_EQ(config.switches.nodeNumber, 3);
  EXPECT_EQ(config.caller.graphicsLevel, door::kAnsiColourGraphics);

  ASSERT_EQ(door::ParseDoor32Sys(LinesOf(Door32Text({{9, "99999"}, {11, "x"}})), config, false),
            "");
  EXPECT_EQ(config.caller.minutesAllowed, INT16_MAX) << "held at the field's limit";
  EXPECT_EQ(config.switches.nodeNumber, 0) << "as other readers read numbers";
}

TEST(Door32SysParserTest, TheAliasIsTheNameOnTheWall) {
  struct Case {
    std::string realName, alias, first, last;
  };
  const Case cases[] = {
      {"Jonas Berger", "mara quill", "mara", "quill"},
      {"Jonas Berger", "Nightowl", "Nightowl", ""},
      {"Jonas Berger", "", "Jonas", "Berger"},  // the real name only without an alias
      {"Jonas Berger", "   ", "Jonas", "Berger"},
      {"jan van der berg", "", "jan", "vanderberg"},
      {"", " sly  fox ", "sly", "fox"},
  };
  for (const Case& c : cases) {
    door::SessionConfig config;
    ASSERT_EQ(
        door::ParseDoor32Sys(LinesOf(Door32Text({{6, c.realName}, {7, c.alias}})), config, false),
        "");
    EXPECT_EQ(config.caller.userFirstName, c.first) << c.alias;
    EXPECT_EQ(config.caller.userLastName, c.last) << c.alias;
  }
}

TEST(Door32SysParserTest, EmulationsAsTheDoorSpeaksThem) {
  const std::pair<const char*, uint8_t> cases[] = {
      {"0", door::kPlainGraphics},      {"1", door::kAnsiColourGraphics},
      {"2", door::kAnsiColourGraphics},  // Avatar
      {"3", door::kRipGraphics},        {"4", door::kAnsiColourGraphics},
      {"", door::kPlainGraphics},
  };
  for (auto [emulation, level] : cases) {
    door::SessionConfig config;
    ASSERT_EQ(door::ParseDoor32Sys(LinesOf(Door32Text({{10, emulation}})), config, false), "");
    EXPECT_EQ(config.caller.graphicsLevel, level) << emulation;
  }
}

TEST_F(DropFileTest, Door32SysIsFoundInAnyLetterCaseAndNormalised) {
  std::filesystem::create_directory("node3");
  const std::pair<const char*, std::string> cases[] = {
      {"node3/door32.sys", Door32Text({{9, "120"}})},
      {"node3/DOOR32.SYS", Door32Text({{9, "120"}})},
      {"node3/Door32.Sys", Door32Text({{9, "120"}})},
  };
  for (const auto& [file, text] : cases) {
    ScratchDirectory::Write(file, text);
    config().switches.dropPath = "NODE3\\";
    config().control.maxTime = 60;
    t.machine.console().ClearWindow();
    ASSERT_TRUE(Read(door::kDoor32)) << file;
    EXPECT_EQ(ShownLines(), Lines{"Opening \"DOOR32.SYS\"."});
    EXPECT_EQ(config().caller.userFirstName, "MARA") << file;
    EXPECT_EQ(config().caller.userLastName, "QUILL");
    EXPECT_EQ(config().caller.minutesAllowed, 60) << "capped at the control file's limit";
    EXPECT_EQ(config().caller.callerSocket, 5);
    std::filesystem::remove(file);
  }
}

TEST_F(DropFileTest, Door32SysWithLineFeedsAlone) {
  std::string text = Door32Text();
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  ScratchDirectory::Write("door32.sys", text);
  ASSERT_TRUE(Read(door::kDoor32));
  EXPECT_EQ(config().caller.callerSocket, 5);
  EXPECT_EQ(config().caller.userLastName, "QUILL");
  EXPECT_EQ(config().switches.nodeNumber, 3);
}

TEST_F(DropFileTest, Door32SysStartUpErrors) {
  EXPECT_FALSE(Read(door::kDoor32));
  EXPECT_EQ(exitStatus, door::kDropFileMissing);
  EXPECT_EQ(ShownLines(), (Lines{"Opening \"DOOR32.SYS\".", "ERROR: Cannot load DOOR32.SYS"}));

  ScratchDirectory::Write("door32.sys", Door32Text({{1, "7"}}));
  t.machine.console().ClearWindow();
  EXPECT_FALSE(Read(door::kDoor32));
  EXPECT_EQ(exitStatus, door::kDropFileUnusable);
  EXPECT_EQ(ShownLines(),
            (Lines{"Opening \"DOOR32.SYS\".", "ERROR: Invalid comm type in DOOR32.SYS"}));
}

TEST_F(DropFileTest, Door32SysAtTheSysopsKeyboardOnlyWhenThereIsOne) {
  ScratchDirectory::Write("door32.sys", Door32Text({{1, "0"}, {2, "-1"}}));
  ASSERT_TRUE(Read(door::kDoor32));
  EXPECT_TRUE(config().caller.localOnly);
  t.machine.SetNoSysopTerminal();
  ASSERT_TRUE(Read(door::kDoor32));
  EXPECT_FALSE(config().caller.localOnly);
}

}  // namespace
