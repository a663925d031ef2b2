// The readers of the line-by-line drop files: DORINFOn.DEF, INFO.BBS, CHAIN.TXT, DOOR.SYS,
// SFDOORS.DAT, JUMPER.DAT and TRIBBS.SYS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/door/config/drop_file_fixture.h"

namespace {

using testing_support::DoorSysText;
using testing_support::DropFileTest;
using testing_support::DropLines;
using testing_support::DropText;
using testing_support::LinesOf;
using testing_support::LinesRead;
using testing_support::ScratchDirectory;

std::string Dorinfo(const DropLines& changes) {
  return DropText(LinesRead(door::kRbbs),
                  {{4, "COM1"},
                   {5, "38400 BAUD,N,8,1"},
                   {7, "Mara"},
                   {8, "Quill"},
                   {10, "1"},
                   {11, "20"},
                   {12, "45"}},
                  changes);
}

TEST_F(DropFileTest, DorinfoNamesTheFileByTypeAndNode) {
  struct Case {
    door::BbsType type;
    uint8_t node;
    const char* file;
    bool colour1;
  };
  const Case cases[] = {
      {door::kRbbs, 12, "DORINFOC.DEF", false},   {door::kRbbs, 1, "DORINFO1.DEF", false},
      {door::kQuick, 36, "DORINFO36.DEF", true},  {door::kQuick, 35, "DORINFOZ.DEF", true},
      {door::kDorinfo1, 7, "DORINFO1.DEF", true},
  };
  for (const Case& c : cases) {
    ScratchDirectory::Write(c.file, Dorinfo({}));
    config().switches.nodeNumber = c.node;
    config().control.colour1Flag = false;
    ASSERT_TRUE(Read(c.type)) << c.file;
    EXPECT_EQ(config().switches.nodeNumber, c.node);
    EXPECT_EQ(config().control.colour1Flag, c.colour1) << c.file;
    EXPECT_EQ(config().caller.userFirstName, "MARA");
    EXPECT_EQ(config().caller.userLastName, "QUILL");
    EXPECT_EQ(config().caller.securityLevel, 20);
    EXPECT_EQ(config().caller.minutesAllowed, 45);
    std::filesystem::remove(c.file);
  }
}

TEST(DropFileParserTest, DorinfoPortAndLineRate) {
  struct Case {
    std::string port, rate;
    uint8_t comPort;
    uint32_t baudRate;
    bool localOnly;
  };
  const Case cases[] = {
      {"COM1", "2400 BAUD,N,8,1", 1, 2400, false},
      {"COM2", "19200 baud,N,8,1", 2, 19200, false},
      {"COM1", " 2400 BAUD,N,8,1", 1, 2400, false},
      {"COM1", "2400  BAUD,N,8,1", 1, 2400, false},  // two blanks before BAUD
      {"COM1", "2400BAUD,N,8,1", 1, 2400, false},    // none
      {"COM1", "57600", 1, 57600, false},            // the bare rate
      {"COM1", " 57600 ", 1, 57600, false},
      {"COM1", "LOCAL", 1, 0, true},
      {"COM1", "0 BAUD,N,8,1", 1, 0, true},
      {"COM0", "2400 BAUD,N,8,1", 0, 2400, true},
      {"COM", "2400 BAUD,N,8,1", 0, 2400, true},  // too short to name a port
      {"", "", 0, 0, true},
  };
  for (const Case& c : cases) {
    door::SessionConfig config;
    config.control.bbsType = door::kRbbs;
    door::ParseDorinfo(LinesOf(Dorinfo({{4, c.port}, {5, c.rate}})), config);
    EXPECT_EQ(config.control.comPort, c.comPort) << c.port;
    EXPECT_EQ(config.caller.baudRate, c.baudRate) << c.rate;
    EXPECT_EQ(config.caller.localOnly, c.localOnly) << c.port << " " << c.rate;
  }
}

TEST_F(DropFileTest, DorinfoGraphicsCountOneHigherWithColour1) {
  struct Case {
    door::BbsType type;
    bool colour1;
    std::string value;
    uint8_t level;
  };
  const Case cases[] = {
      {door::kRbbs, false, "0", 1},     {door::kRbbs, false, "1", 2},
      {door::kRbbs, false, "2", 3},     {door::kRbbs, true, "1", 3},
      {door::kRbbs, true, "2", 4},      {door::kQuick, false, "1", 3},
      {door::kDorinfo1, false, "2", 4}, {door::kRbbs, false, " 1  ", 2},
      {door::kRbbs, false, "", 1},
  };
  for (const Case& c : cases) {
    ScratchDirectory::Write("DORINFO1.DEF", Dorinfo({{10, c.value}}));
    config().control.colour1Flag = c.colour1;
    ASSERT_TRUE(Read(c.type));
    EXPECT_EQ(config().caller.graphicsLevel, c.level) << int{c.type} << " '" << c.value << "'";
  }
}

TEST_F(DropFileTest, DorinfoNumbersLoseTheirTrailingBlanks) {
  ScratchDirectory::Write("DORINFO1.DEF", Dorinfo({{11, " 20  "}, {12, "45 "}}));
  ASSERT_TRUE(Read(door::kRbbs));
  EXPECT_EQ(config().caller.securityLevel, 20);
  EXPECT_EQ(config().caller.minutesAllowed, 45);
}

std::string InfoBbs(const DropLines& changes) {
  return DropText(
      LinesRead(door::kPhoenix),
      {{1, "mara quill"}, {2, "2400"}, {3, "1"}, {4, "20"}, {5, "FALSE"}, {7, "45"}, {8, "TRUE"}},
      changes);
}

TEST_F(DropFileTest, InfoBbs) {
  struct Case {
    DropLines changes;
    std::string first, last;
    uint32_t baudRate;
    bool localOnly;
    uint8_t level;
  };
  const Case cases[] = {
      {{}, "MARA", "QUILL", 2400, false, 3},
      {{{1, std::string("mara\0quill", 10)}}, "MARA", "QUILL", 2400, false, 3},
      {{{5, "true"}}, "MARA", "QUILL", 2400, true, 3},
      {{{5, ""}}, "MARA", "QUILL", 2400, false, 3},
      {{{8, "true"}}, "MARA", "QUILL", 2400, false, 1},
      {{{2, "2400 "}}, "MARA", "QUILL", 0, false, 3},  // a trailing blank spoils the number
  };
  for (const Case& c : cases) {
    ScratchDirectory::Write("info.bbs", InfoBbs(c.changes));
    ASSERT_TRUE(Read(door::kPhoenix));
    EXPECT_EQ(config().caller.userFirstName, c.first);
    EXPECT_EQ(config().caller.userLastName, c.last);
    EXPECT_EQ(config().caller.baudRate, c.baudRate);
    EXPECT_EQ(config().control.comPort, 1);
    EXPECT_EQ(config().caller.securityLevel, 20);
    EXPECT_EQ(config().caller.localOnly, c.localOnly);
    EXPECT_EQ(config().caller.minutesAllowed, 45);
    EXPECT_EQ(config().caller.graphicsLevel, c.level);
  }
  EXPECT_EQ(ShownLines().front(), "Opening file \"info.bbs\"");
}

std::string ChainTxt(const DropLines& changes) {
  return DropText(LinesRead(door::kWwiv),
                  {{2, "Mara Van Quill"},
                   {11, "20"},
                   {14, "1"},
                   {15, "1"},
                   {16, "   3540.00"},
                   {20, "2400"},
                   {21, "1"},
                   {22, "Northvale Harbor BBS"},
                   {23, "Ilse van Dorn"}},
                  changes);
}

TEST(DropFileParserTest, ChainTxtSecondsLeft) {
  const std::pair<const char*, int16_t> cases[] = {
      {"   3540.00", 59}, {"3540.00", 59}, {"2712", 45}, {"  2712", 45}, {"2712.5", 45},
      {"59.99", 0},       {"", 0},         {"abc", 0},   {"2712 ", 0},
  };
  for (auto [seconds, minutes] : cases) {
    door::SessionConfig config;
    door::ParseChainTxt(LinesOf(ChainTxt({{16, seconds}})), config);
    EXPECT_EQ(config.caller.minutesAllowed, minutes) << '"' << seconds << '"';
  }
}

TEST_F(DropFileTest, ChainTxtCallerSystemAndSysop) {
  ScratchDirectory::Write("chain.txt", ChainTxt({}));
  ASSERT_TRUE(Read(door::kWwiv));
  EXPECT_EQ(config().caller.userFirstName, "MARA");
  EXPECT_EQ(config().caller.userLastName, "VANQUILL");
  EXPECT_EQ(config().caller.securityLevel, 20);
  EXPECT_EQ(config().caller.graphicsLevel, 3);
  EXPECT_FALSE(config().caller.localOnly);
  EXPECT_EQ(config().caller.baudRate, 2400u);
  EXPECT_EQ(config().control.comPort, 1);
  EXPECT_EQ(config().control.bbsName, "Northvale Harbor BBS");
  EXPECT_EQ(config().control.sysopFirstName, "Ilse");  // as written: only the caller is upper-cased
  EXPECT_EQ(config().control.sysopLastName, "vanDorn");
  EXPECT_EQ(ShownLines().front(), "Opening file \"Chain.txt\"");

  const std::pair<std::string, uint8_t> graphics[] = {{"0", 1}, {"1", 3}, {"", 3}, {"00", 3}};
  for (const auto& [line, level] : graphics) {
    ScratchDirectory::Write("chain.txt", ChainTxt({{14, line}, {15, line}}));
    ASSERT_TRUE(Read(door::kWwiv));
    EXPECT_EQ(config().caller.graphicsLevel, level) << line;
    EXPECT_EQ(config().caller.localOnly, line == "0") << line;
  }

  // Texts longer than their storage keep 80 bytes.
  ScratchDirectory::Write(
      "chain.txt", ChainTxt({{22, std::string(100, 'B')}, {23, std::string(90, 'S') + " T"}}));
  ASSERT_TRUE(Read(door::kWwiv));
  EXPECT_EQ(config().control.bbsName, std::string(80, 'B'));
  EXPECT_EQ(config().control.sysopFirstName, std::string(80, 'S'));
}

TEST(DropFileParserTest, DoorSysPortDecidesTheSessionAlone) {
  struct Case {
    std::string port, rate;
    uint8_t comPort;
    bool localOnly;
  };
  const Case cases[] = {
      {"COM0:", "38400", 0, true}, {"COM2:", "38400", 2, false}, {"COM10:", "38400", 0, true},
      {"COM1", "38400", 1, false}, {"", "38400", 0, true},       {"COM2:", "0", 2, false},
  };
  for (const Case& c : cases) {
    door::SessionConfig config;
    door::ParseDoorSys(LinesOf(DoorSysText({{1, c.port}, {5, c.rate}})), config);
    EXPECT_EQ(config.control.comPort, c.comPort) << c.port;
    EXPECT_EQ(config.caller.localOnly, c.localOnly) << c.port << " " << c.rate;
  }
}

TEST_F(DropFileTest, DoorSysCallerAndGraphics) {
  const std::pair<const char*, uint8_t> cases[] = {
      {"GR", 3}, {"RIP", 5}, {"NG", 1}, {"gr", 1}, {"GR ", 1}, {"", 1},
  };
  for (auto [mode, level] : cases) {
    ScratchDirectory::Write("DOOR.SYS", DoorSysText({{10, "john q public"}, {20, mode}}));
    ASSERT_TRUE(Read(door::kDoorSys));
    EXPECT_EQ(config().caller.graphicsLevel, level) << mode;
    EXPECT_EQ(config().caller.userFirstName, "JOHN");
    EXPECT_EQ(config().caller.userLastName, "QPUBLIC");
    EXPECT_EQ(config().caller.baudRate, 38400u);
    EXPECT_EQ(config().caller.securityLevel, 20);
    EXPECT_EQ(config().caller.minutesAllowed, 45);
  }
}

std::string SfdoorsDat(const DropLines& changes) {
  return DropText(LinesRead(door::kSpitfire),
                  {{2, "mara quill"}, {5, "2400"}, {6, "1"}, {7, "45"}, {10, "TRUE"}, {11, "20"}},
                  changes);
}

TEST_F(DropFileTest, SfdoorsDat) {
  struct Case {
    std::string rate, port, ansi;
    uint32_t baudRate;
    bool localOnly;
    uint8_t level;
  };
  const Case cases[] = {
      {"2400", "1", "TRUE", 2400, false, 3},
      {"0", "1", "True", 0, false, 3},
      {"2400", "0", "FALSE", 2400, true, 1},
      {"2400 ", "1", "", 0, false, 1},
  };
  for (const Case& c : cases) {
    ScratchDirectory::Write("SFDOORS.DAT", SfdoorsDat({{5, c.rate}, {6, c.port}, {10, c.ansi}}));
    ASSERT_TRUE(Read(door::kSpitfire));
    EXPECT_EQ(config().caller.baudRate, c.baudRate) << c.rate;
    EXPECT_EQ(config().caller.localOnly, c.localOnly) << c.rate << " " << c.port;
    EXPECT_EQ(config().caller.graphicsLevel, c.level) << c.ansi;
    EXPECT_EQ(config().caller.userFirstName, "MARA");
    EXPECT_EQ(config().caller.userLastName, "QUILL");
    EXPECT_EQ(config().caller.minutesAllowed, 45);
    EXPECT_EQ(config().caller.securityLevel, 20);
  }
}

std::string JumperDat(const DropLines& changes) {
  return DropText(
      LinesRead(door::kTwoAm),
      {{6, "Mara"}, {7, "Quill"}, {9, "45"}, {10, "1"}, {11, "2400"}, {16, "TRUE"}, {17, "TRUE"}},
      changes);
}

TEST(DropFileParserTest, JumperDatGraphicsFlagsAreCaseSensitive) {
  struct Case {
    std::string ansi, colour;
    uint8_t level;
  };
  const Case cases[] = {
      {"TRUE", "FALSE", 2}, {"FALSE", "TRUE", 3}, {"TRUE", "TRUE", 3},  {"FALSE", "FALSE", 1},
      {"", "True", 1},      {"TRUE", "false", 1}, {"True", "FALSE", 1},
  };
  for (const Case& c : cases) {
    door::SessionConfig config;
    door::ParseJumperDat(LinesOf(JumperDat({{16, c.ansi}, {17, c.colour}})), config);
    EXPECT_EQ(config.caller.graphicsLevel, c.level) << c.ansi << " " << c.colour;
  }
}

TEST_F(DropFileTest, JumperDatPortAndRateBothMakeItLocal) {
  struct Case {
    std::string port, rate;
    bool localOnly;
  };
  const Case cases[] = {
      {"1", "2400", false},
      {"0", "2400", true},
      {"1", "0", true},
      {"1", "2400 ", true},
  };
  for (const Case& c : cases) {
    config().caller.securityLevel = 77;
    ScratchDirectory::Write("JUMPER.DAT", JumperDat({{10, c.port}, {11, c.rate}}));
    ASSERT_TRUE(Read(door::kTwoAm));
    EXPECT_EQ(config().caller.localOnly, c.localOnly) << c.port << " '" << c.rate << "'";
    EXPECT_EQ(config().caller.securityLevel, 0);
    EXPECT_EQ(config().caller.userFirstName, "MARA");
    EXPECT_EQ(config().caller.userLastName, "QUILL");
    EXPECT_EQ(config().caller.minutesAllowed, 45);
  }
}

std::string TribbsSys(const DropLines& changes) {
  return DropText(
      LinesRead(door::kTriBbs),
      {{2, "mara quill"}, {6, "Y"}, {7, "45"}, {11, "3"}, {12, "1"}, {13, "2400"}, {14, "38400"}},
      changes);
}

TEST_F(DropFileTest, TribbsSysNodeAndThePortRateThatReplacesLockBaud) {
  struct Case {
    std::string port, rate, portRate;
    uint32_t baudRate;
    bool localOnly;
  };
  const Case cases[] = {
      {"1", "2400", "38400", 38400, false}, {"1", "2400", "0", 0, true},
      {"0", "2400", "38400", 38400, true},  {"1", "0", "38400", 38400, true},
      {"1", "2400 ", "38400", 38400, true},
  };
  for (const Case& c : cases) {
    config().switches.nodeNumber = 5;
    config().control.lockedBaud = 19200;
    config().caller.securityLevel = 77;
    ScratchDirectory::Write("TRIBBS.SYS",
                            TribbsSys({{12, c.port}, {13, c.rate}, {14, c.portRate}}));
    ASSERT_TRUE(Read(door::kTriBbs));
    EXPECT_EQ(config().switches.nodeNumber, 3);
    EXPECT_EQ(config().caller.baudRate, c.baudRate);
    EXPECT_EQ(config().control.lockedBaud, c.baudRate);
    EXPECT_EQ(config().caller.localOnly, c.localOnly)
        << c.port << " " << c.rate << " " << c.portRate;
    EXPECT_EQ(config().caller.securityLevel, 0);
    EXPECT_EQ(config().caller.userFirstName, "MARA");
    EXPECT_EQ(config().caller.userLastName, "QUILL");
    EXPECT_EQ(config().caller.minutesAllowed, 45);
    EXPECT_EQ(config().caller.graphicsLevel, 3);
  }

  ScratchDirectory::Write("TRIBBS.SYS", TribbsSys({{6, "y"}}));
  ASSERT_TRUE(Read(door::kTriBbs));
  EXPECT_EQ(config().caller.graphicsLevel, 1);
}

}  // namespace
