#include "door/config/control_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "door/comm/digi_port.h"
#include "door/comm/fossil_port.h"
#include "door/comm/uart_port.h"
#include "door/config/drop_file_formats.h"
#include "door/state/fatal_start_error.h"
#include "door/state/session_config.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using door::SessionConfig;
using testing_support::ScratchDirectory;

// Kept apart from 0, the status with which the reader ends the program on an error.
constexpr int kWentOn = -1;  // the reader returned instead of ending the program

class ControlFileTest : public ::testing::Test {
 protected:
  // Reads `contents` as pinbod.ctl under the given switches; returns the exit status, or
  // kWentOn when the program was not ended.
  int Read(const std::string& contents, std::vector<std::string> parameters = {}) {
    ScratchDirectory::Write("pinbod.ctl", contents);
    return ReadExisting(std::move(parameters));
  }
  // Runs the reader on the files already there, which lets a test choose which of them exist.
  int ReadExisting(std::vector<std::string> parameters = {}) {
    t.machine.SetParameters(std::move(parameters));
    bool returned = false;
    // The status alone cannot tell a normal return from an exit with 0, so the flag, set only
    // after the reader comes back, decides.
    int status = t.machine.RunProgram([&] {
      door::ReadControlFile(t.door, "pinbod.ctl");
      returned = true;
    });
    return returned ? kWentOn : status;
  }
  const SessionConfig& config() { return t.door.config; }
  std::string Row(int row) {
    std::string text = t.ScreenText(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Declared before the door, so the directory is there first and goes last.
  ScratchDirectory dir;
  testing_support::TestDoor t;
};

// The control file upper-cases the value, so a word is found only when its row spells it
// in upper case, without blanks, and no earlier row has it.
TEST_F(ControlFileTest, EveryFormatsWordSelectsItsTypeWhateverTheCase) {
  for (const door::DropFileFormat& format : door::kDropFileFormats) {
    std::string word(format.word);
    for (char& letter : word) letter = static_cast<char>(std::tolower(letter));
    ASSERT_EQ(Read("bbstype " + word + "\r\n"), kWentOn) << format.word;
    EXPECT_EQ(config().control.bbsType, format.type) << format.word;
  }
}

TEST_F(ControlFileTest, BbsTypeWordsWhateverTheCaseAndBlanks) {
  const std::pair<const char*, door::BbsType> cases[] = {
      {"BBSTYPE LOCAL", door::kLocal},
      {"bbstype Door32", door::kDoor32},
      {"BBSTYPE DOORSYS", door::kDoorSys},
      {"  BbsType   Wwiv  extra", door::kWwiv},
  };
  for (auto [line, type] : cases) {
    ASSERT_EQ(Read(std::string(line) + "\r\n"), kWentOn) << line;
    EXPECT_EQ(config().control.bbsType, type) << line;
  }
}

TEST_F(ControlFileTest, TextValuesKeepInnerBlanksAndCaseButNotOuterBlanks) {
  ASSERT_EQ(Read("   bbsname    The  Night Owl   \r\n"
                 "SYSOPFIRST Ada\r\n"
                 "sysoplast  van der Berg \r\n"
                 "PAUSECODE <more>\r\n"),
            kWentOn);
  EXPECT_EQ(config().control.bbsName, "The  Night Owl");
  EXPECT_EQ(config().control.sysopFirstName, "Ada");
  EXPECT_EQ(config().control.sysopLastName, "van der Berg");
  EXPECT_EQ(config().control.pauseCode, "<more>");

  // There are no trailing comments, and the value is cut to 80 bytes.
  ASSERT_EQ(Read("BBSNAME Home ; main board\r\nSYSOPFIRST " + std::string(100, 'x') + "\r\n"),
            kWentOn);
  EXPECT_EQ(config().control.bbsName, "Home ; main board");
  EXPECT_EQ(config().control.sysopFirstName, std::string(80, 'x'));

  // A keyword alone gives an empty text.
  ASSERT_EQ(Read("BBSNAME   \r\n"), kWentOn);
  EXPECT_EQ(config().control.bbsName, "");
}

TEST_F(ControlFileTest, SemicolonFirstOrSecondMakesAComment) {
  ASSERT_EQ(Read(";BBSTYPE WWIV\r\n"
                 "X;BBSTYPE WWIV\r\n"
                 "  ;BBSTYPE WWIV\r\n"  // no comment, but ";BBSTYPE" is no keyword
                 "\r\n"
                 "    \r\n"
                 "BBSTYPE\tWWIV\r\n"  // a tab is part of the word
                 ";STATUS nonsense\r\n"),
            kWentOn);
  EXPECT_EQ(config().control.bbsType, door::kLocal);
}

// A number the door cannot take (unreadable, or outside the field's range) leaves the
// field as it was and is told to the sysop: MAXTIME abc read as 0 would end every
// session at once.
TEST_F(ControlFileTest, NumbersOutsideTheirRangeOrUnreadableLeaveTheFieldAsItWas) {
  constexpr uint32_t kKept = UINT32_MAX;  // the field keeps its default
  struct Case {
    const char* line;
    uint32_t (*field)(const SessionConfig&);
    uint32_t expected;
  };
  const Case cases[] = {
      {"PORT2 2E8 5", [](const SessionConfig& s) -> uint32_t { return s.ports.base[1]; }, 0x2E8},
      {"PORT2 2E8 5", [](const SessionConfig& s) -> uint32_t { return s.ports.irq[1]; }, 5},
      {"PORT2 0x2E8 5", [](const SessionConfig& s) -> uint32_t { return s.ports.base[1]; }, kKept},
      {"port4 2e0 10", [](const SessionConfig& s) -> uint32_t { return s.ports.base[3]; }, 0x2E0},
      {"PORT1 3F8", [](const SessionConfig& s) -> uint32_t { return s.ports.irq[0]; }, kKept},
      {"PORT1 3F8 16", [](const SessionConfig& s) -> uint32_t { return s.ports.irq[0]; }, kKept},
      {"PORT5 100 7", [](const SessionConfig& s) -> uint32_t { return s.ports.base[0]; }, kKept},
      {"MAXTIME 45 ", [](const SessionConfig& s) -> uint32_t { return s.control.maxTime; }, 45},
      {"MAXTIME", [](const SessionConfig& s) -> uint32_t { return s.control.maxTime; }, kKept},
      {"MAXTIME abc", [](const SessionConfig& s) -> uint32_t { return s.control.maxTime; }, kKept},
      {"MAXTIME 45min", [](const SessionConfig& s) -> uint32_t { return s.control.maxTime; },
       kKept},
      {"MAXTIME 0", [](const SessionConfig& s) -> uint32_t { return s.control.maxTime; }, kKept},
      {"MAXTIME 32767", [](const SessionConfig& s) -> uint32_t { return s.control.maxTime; },
       32767},
      {"MAXTIME 70000", [](const SessionConfig& s) -> uint32_t { return s.control.maxTime; },
       kKept},
      {"COMPORT 257", [](const SessionConfig& s) -> uint32_t { return s.control.comPort; }, kKept},
      {"COMPORT $2", [](const SessionConfig& s) -> uint32_t { return s.control.comPort; }, 2},
      {"COMPORT 5", [](const SessionConfig& s) -> uint32_t { return s.control.comPort; }, kKept},
      {"LOCKBAUD 115200", [](const SessionConfig& s) -> uint32_t { return s.control.lockedBaud; },
       115200},
      {"LOCKBAUD -1", [](const SessionConfig& s) -> uint32_t { return s.control.lockedBaud; },
       kKept},
      {"STATFORE 14", [](const SessionConfig& s) -> uint32_t { return s.control.statusFore; }, 14},
      {"STATFORE 32", [](const SessionConfig& s) -> uint32_t { return s.control.statusFore; },
       kKept},
      {"STATBACK 4", [](const SessionConfig& s) -> uint32_t { return s.control.statusBack; }, 4},
      {"STATBACK 8", [](const SessionConfig& s) -> uint32_t { return s.control.statusBack; },
       kKept},
  };
  for (const Case& c : cases) {
    t.door.config = SessionConfig();
    const std::vector<std::string>& notices = t.machine.report().notices();
    size_t toldBefore = notices.size();
    ASSERT_EQ(Read(std::string(c.line) + "\r\n"), kWentOn) << c.line;
    uint32_t expected = c.expected == kKept ? c.field(SessionConfig()) : c.expected;
    EXPECT_EQ(c.field(config()), expected) << c.line;
    bool told = notices.size() > toldBefore &&
                notices.back().starts_with("pinbod.ctl, line 1: " + std::string(c.line) + ": ");
    EXPECT_EQ(told, c.expected == kKept) << c.line;
  }
}

TEST_F(ControlFileTest, EveryLineAndSwitchNotTakenIsToldWithWhereAndWhy) {
  ASSERT_EQ(Read("BBSTYPE DOORSYS\r\nFOSSYL\r\n  ;a comment as it was meant\r\nMAXTIME abc\r\n",
                 {"/X", "/Cabc", "/N3", "-r", "3"}),
            kWentOn);
  EXPECT_EQ(config().control.bbsType, door::kDoorSys);
  EXPECT_EQ(config().switches.nodeNumber, 3);
  EXPECT_EQ(t.machine.report().notices(),
            (std::vector<std::string>{
                "command line: /X: no such switch; it is ignored",
                "command line: /Cabc: not a number from 0 to 4; the switch is ignored",
                "pinbod.ctl, line 2: FOSSYL: no such keyword; the line is ignored",
                "pinbod.ctl, line 4: MAXTIME abc: not a number from 1 to 32767; the line is "
                "ignored",
            }));
}

TEST_F(ControlFileTest, FlagKeywordsAreWholeWordsAndNeverCleared) {
  ASSERT_EQ(Read("MONO\r\nCOLOR1\r\nFOSSIL\r\nDIGI\r\nSTATUS off\r\nCOLORS\r\n"), kWentOn);
  EXPECT_FALSE(config().control.localColour);  // "COLOR1" and "COLORS" are not "COLOR"
  EXPECT_TRUE(config().control.colour1Flag);
  EXPECT_EQ(config().control.portBackEnd, &door::kFossilPort);  // FOSSIL wins over DIGI
  EXPECT_FALSE(config().control.extendedFossil);
  EXPECT_FALSE(config().control.statusLineOn);

  ASSERT_EQ(Read("MONO\r\nCOLOR\r\nXFOSSIL\r\nSTATUS OFF\r\nSTATUS On\r\n"), kWentOn);
  EXPECT_TRUE(config().control.localColour);
  EXPECT_EQ(config().control.portBackEnd, &door::kFossilPort);
  EXPECT_TRUE(config().control.extendedFossil);
  EXPECT_TRUE(config().control.statusLineOn);
}

// The driver lines in any order: FOSSIL (or XFOSSIL) wins over DIGI, and the door's own
// UART driver is used when no line names one.
TEST_F(ControlFileTest, DriverLinesChooseOneBackEnd) {
  struct Case {
    const char* lines;
    const door::PortBackEnd& backEnd;
    bool extendedFossil;
  };
  const Case cases[] = {
      {"; none\r\n", door::kUartPort, false},
      {"DIGI\r\n", door::kDigiPort, false},
      {"DIGI\r\nFOSSIL\r\n", door::kFossilPort, false},
      {"XFOSSIL\r\nDIGI\r\n", door::kFossilPort, true},
      {"DIGI\r\nXFOSSIL\r\n", door::kFossilPort, true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Read(c.lines), kWentOn) << c.lines;
    EXPECT_EQ(config().control.portBackEnd, &c.backEnd) << c.lines;
    EXPECT_EQ(config().control.extendedFossil, c.extendedFossil) << c.lines;
  }
}

TEST_F(ControlFileTest, EveryFieldStartsFromItsDefault) {
  SessionConfig& s = t.door.config;
  s.control.bbsType = door::kDorinfo1;
  s.control.bbsName = "old";
  s.control.maxTime = 5;
  s.control.comPort = 3;
  s.switches.nodeNumber = 7;
  s.switches.dropPath = "X\\";
  s.control.portBackEnd = &door::kDigiPort;
  s.control.extendedFossil = s.control.colour1Flag = s.switches.localScreenOff =
      s.switches.networkIdle = true;
  s.control.localColour = s.control.statusLineOn = false;
  s.switches.ripRequest = door::RipRequest::Forced;
  s.control.lockedBaud = 9600;
  ASSERT_EQ(Read("; nothing set\r\n"), kWentOn);
  const SessionConfig defaults;
  EXPECT_EQ(s.control.bbsType, door::kLocal);
  EXPECT_EQ(s.control.bbsName, defaults.control.bbsName);
  EXPECT_EQ(s.control.sysopFirstName, "ORVAN");
  EXPECT_EQ(s.control.sysopLastName, "TELMIK");
  EXPECT_EQ(s.control.pauseCode, "@PAUSE@");
  EXPECT_EQ(s.control.maxTime, 999);
  EXPECT_EQ(s.control.comPort, 0);
  EXPECT_EQ(s.switches.nodeNumber, 1);
  EXPECT_EQ(s.switches.dropPath, "");
  EXPECT_EQ(s.control.lockedBaud, 0u);
  EXPECT_EQ(s.switches.ripRequest, door::RipRequest::None);
  EXPECT_EQ(s.control.portBackEnd, &door::kUartPort);
  EXPECT_FALSE(s.control.extendedFossil || s.control.colour1Flag || s.switches.localScreenOff ||
               s.switches.networkIdle);
  EXPECT_TRUE(s.control.localColour && s.control.statusLineOn);
}

TEST_F(ControlFileTest, TheFileOverridesComPortAndBaudSwitches) {
  ASSERT_EQ(Read("COMPORT 1\r\n", {"/c2", "/n3", "/pC:\\BBS"}), kWentOn);
  EXPECT_EQ(config().control.comPort, 1);
  EXPECT_EQ(config().switches.nodeNumber, 3);
  EXPECT_EQ(config().switches.dropPath, "C:\\BBS\\");

  ASSERT_EQ(Read("LOCKBAUD 19200\r\n", {"/B38400", "/C4"}), kWentOn);
  EXPECT_EQ(config().control.lockedBaud, 19200u);
  EXPECT_EQ(config().control.comPort, 4);  // no COMPORT line: the switch stays
}

TEST_F(ControlFileTest, TheLastStartSwitchOverridesTheFilesBbsType) {
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{}, door::kDoorSys},         {{"/L", "/F"}, door::kMaintenanceLogon},
      {{"/F", "/L"}, door::kLocal}, {{"/h"}, door::kMaintenanceLogon},
      {{"/l"}, door::kLocal},
  };
  for (const auto& [parameters, code] : cases) {
    ASSERT_EQ(Read("BBSTYPE DOORSYS\r\n", parameters), kWentOn);
    EXPECT_EQ(config().control.bbsType, code) << ::testing::PrintToString(parameters);
  }
}

TEST_F(ControlFileTest, SwitchesAreCaseBlindAndStrangeParametersIgnored) {
  ASSERT_EQ(Read("", {"/r", "/V", "/w", "/", "-r", "3", "/x99", "/n2", "/N5", "/pnode\\"}),
            kWentOn);
  EXPECT_EQ(config().switches.ripRequest, door::RipRequest::Forced);
  EXPECT_TRUE(config().switches.localScreenOff);
  EXPECT_TRUE(config().switches.networkIdle);
  EXPECT_EQ(config().switches.nodeNumber, 5);       // the last value given
  EXPECT_EQ(config().switches.dropPath, "NODE\\");  // upper case, no second backslash

  // "-r" alone sets nothing; "/P" with no path stays the current directory.
  ASSERT_EQ(Read("", {"-r", "/P"}), kWentOn);
  EXPECT_EQ(config().switches.ripRequest, door::RipRequest::None);
  EXPECT_EQ(config().switches.dropPath, "");
}

// The start mode is returned beside the suffix, which lets the reader apply it once the file has
// been read. The suffix comes back in upper case.
TEST(ParseCommandLineTest, ReturnsSuffixAndStartMode) {
  SessionConfig config;
  door::CommandLine commandLine = door::ParseCommandLine({"/m7x", "/L"}, config);
  EXPECT_EQ(commandLine.controlSuffix, "7X");
  EXPECT_EQ(commandLine.startMode, door::StartMode::LocalLogon);

  // The same configuration is passed again, yet nothing of the first call's suffix or start mode
  // comes back.
  commandLine = door::ParseCommandLine({"/M"}, config);
  EXPECT_EQ(commandLine.controlSuffix, "");
  EXPECT_EQ(commandLine.startMode, door::StartMode::None);
}

// The base name is cut to 8 characters and the extension to 3 before the suffix goes in, so
// "longbasename" with "7" gives the nine characters "longbase7". In the last case the cut to 79
// leaves only d's, with no slash or dot, so the directory name is treated as the base.
TEST(SuffixedFileNameTest, SuffixGoesBetweenBaseNameAndExtension) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"pinbod.ctl", "", "pinbod.ctl"},
      {"pinbod.ctl", "2", "pinbod2.ctl"},
      {"C:\\DOORS\\PINBOD.CTL", "7", "C:\\DOORS\\PINBOD7.CTL"},
      {"A:x.ctl", "12", "A:x12.ctl"},
      {"node.d/pinbod", "3", "node.d/pinbod3"},  // a dot in the directory is no extension
      {"longbasename.control", "7", "longbase7.con"},
      {"a.b.ctl", "1", "a.b1.ctl"},                         // the extension begins at the last dot
      {std::string(90, 'd') + "/p.ctl", "1", "dddddddd1"},  // cut to 79 first
  };
  for (const auto& [name, suffix, expected] : cases)
    EXPECT_EQ(door::SuffixedFileName(name, suffix), expected) << name << " + " << suffix;
}

TEST_F(ControlFileTest, SuffixedNameThenFallbackThenMissingMessage) {
  ScratchDirectory::Write("pinbod.ctl", "BBSTYPE WWIV\r\n");
  ScratchDirectory::Write("pinbod7.ctl", "BBSTYPE RBBS\r\n");
  ASSERT_EQ(ReadExisting({"/M7"}), kWentOn);
  EXPECT_EQ(config().control.bbsType, door::kRbbs);

  // Without pinbod7.ctl the unsuffixed name is not tried: ravkit.ctl is.
  std::filesystem::remove("pinbod7.ctl");
  ScratchDirectory::Write("ravkit.ctl", "BBSTYPE PHOENIX\r\n");
  ASSERT_EQ(ReadExisting({"/M7"}), kWentOn);
  EXPECT_EQ(config().control.bbsType, door::kPhoenix);

  std::filesystem::remove("ravkit.ctl");
  EXPECT_EQ(ReadExisting({"/M7"}), door::kControlFileFaulty);
  // The bells act and draw nothing.
  EXPECT_EQ(Row(1), "ERROR: Configuration file, pinbod7.ctl, is missing!");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(t.TakeSent(), "");
}

TEST_F(ControlFileTest, BadBbsTypeOrStatusEndsTheProgram) {
  for (const char* line : {"BBSTYPE", "BBSTYPE OPUS", "STATUS", "STATUS YES"}) {
    t.console().ClearWindow();
    EXPECT_EQ(Read("MAXTIME 5\r\n" + std::string(line) + "\r\n"), door::kControlFileFaulty) << line;
    EXPECT_EQ(Row(1), "ERROR: Invalid parameter") << line;
    EXPECT_EQ(Row(2), "") << line;
  }
}

TEST_F(ControlFileTest, LinesEndAtLfOrCrLfAndTheFileAtSub) {
  ASSERT_EQ(Read("MAXTIME 45\nSTATFORE 3\r\nSTATBACK 2\r\n\x1a"
                 "BBSTYPE WWIV\r\n"),
            kWentOn);
  EXPECT_EQ(config().control.maxTime, 45);
  EXPECT_EQ(config().control.statusFore, 3);
  EXPECT_EQ(config().control.statusBack, 2);
  EXPECT_EQ(config().control.bbsType, door::kLocal);

  // The last line needs no line end.
  ASSERT_EQ(Read("STATFORE 3\r\nMAXTIME 12"), kWentOn);
  EXPECT_EQ(config().control.maxTime, 12);
}

TEST_F(ControlFileTest, ALoneCrEndsALineAsInADropFile) {
  const char* const files[] = {
      "BBSTYPE WWIV\rMAXTIME 45\r",
      "BBSTYPE WWIV\r\r\nMAXTIME 45\r\r\n",
      "BBSTYPE WWIV\n\rMAXTIME 45",
      "BBSTYPE WWIV\rMAXTIME 45\x1a\rMAXTIME 30",
  };
  for (const char* file : files) {
    ASSERT_EQ(Read(file), kWentOn) << file;
    EXPECT_EQ(config().control.bbsType, door::kWwiv) << file;
    EXPECT_EQ(config().control.maxTime, 45) << file;
  }
}

TEST_F(ControlFileTest, OnlyTheFirst255BytesOfALineCount) {
  // "456" straddles the limit; a CR right after 255 bytes still ends the line cleanly;
  // a long line's tail is skipped, not read as a line of its own.
  const std::string padding(246, ' ');
  ASSERT_EQ(Read("MAXTIME" + padding + "456\r\n"), kWentOn);
  EXPECT_EQ(config().control.maxTime, 45);
  ASSERT_EQ(Read("STATFORE" + padding.substr(1) + "12\r\nSTATBACK 6\r\n"), kWentOn);
  EXPECT_EQ(config().control.statusFore, 12);
  EXPECT_EQ(config().control.statusBack, 6);

  std::string longLine = "BBSNAME x" + std::string(255, ' ') + "BBSTYPE WWIV";
  ASSERT_EQ(Read(longLine + "\r\n" + "MAXTIME 30\r\n"), kWentOn);
  EXPECT_EQ(config().control.bbsName, "x");
  EXPECT_EQ(config().control.bbsType, door::kLocal);
  EXPECT_EQ(config().control.maxTime, 30);

  // Lines longer than the read block are skipped across block ends.
  ASSERT_EQ(Read(std::string(2000, 'z') + "\nCOMPORT 2\n"), kWentOn);
  EXPECT_EQ(config().control.comPort, 2);
}

}  // namespace
