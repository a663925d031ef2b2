#include "door/config/drop_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "door/config/drop_file_fields.h"
#include "door/session/local_logon.h"
#include "door/state/fatal_start_error.h"
#include "tests/door/config/drop_file_fixture.h"

namespace {

using door::NameParts;
using door::NameSeparators;
using testing_support::DoorSysText;
using testing_support::DropFileTest;
using testing_support::DropText;
using testing_support::ScratchDirectory;
using Lines = std::vector<std::string>;

std::string UpperCase(std::string text) {
  for (char& letter : text) letter = static_cast<char>(std::toupper(letter));
  return text;
}

// The first separator ends the first name, and later separators are removed from the rest rather
// than kept. Nothing is trimmed beforehand, so " MARA" gives an empty first name and "MARA" as the
// last.
TEST(SplitNameTest, CutsAtTheFirstSeparatorAndDropsTheLaterOnes) {
  struct Case {
    std::string text;
    NameSeparators separators;
    std::string first, last;
  };
  // The strings with NUL bytes are built with an explicit length, because a plain literal would
  // end at the first NUL. With Blank a NUL is an ordinary character and stays in the name. With
  // BlankOrNul, "MARA Q\0UILL" is cut at the blank and then loses the NUL, which leaves "QUILL".
  const Case cases[] = {
      {"JAN VAN DER BERG", NameSeparators::Blank, "JAN", "VANDERBERG"},
      {"MARA QUILL", NameSeparators::Blank, "MARA", "QUILL"},
      {"MADONNA", NameSeparators::Blank, "MADONNA", ""},
      {"", NameSeparators::Blank, "", ""},
      {" MARA", NameSeparators::Blank, "", "MARA"},
      {"MARA  QUILL  ", NameSeparators::Blank, "MARA", "QUILL"},
      {std::string("MARA\0QUILL", 10), NameSeparators::Blank, std::string("MARA\0QUILL", 10), ""},
      {std::string("MARA\0QUILL\0\0", 12), NameSeparators::BlankOrNul, "MARA", "QUILL"},
      {std::string("MARA Q\0UILL", 11), NameSeparators::BlankOrNul, "MARA", "QUILL"},
      {"\xc0\xee \xcb\xc4", NameSeparators::Blank, "\xc0\xee", "\xcb\xc4"},  // 李 四
  };
  for (const Case& c : cases) {
    NameParts name = door::SplitName(c.text, c.separators);
    EXPECT_EQ(name.first, c.first) << c.text;
    EXPECT_EQ(name.last, c.last) << c.text;
  }
}

// The cases sit on both sides of each change: 9 is the last digit, 10 the first letter, 35 the
// last letter, and 36 goes back to decimal digits. The result can therefore be longer than one
// character.
TEST(NodeCharacterTest, LettersForTenToThirtyFiveAndNumbersOtherwise) {
  const std::pair<int, const char*> cases[] = {
      {0, "0"}, {1, "1"}, {9, "9"}, {10, "A"}, {12, "C"}, {35, "Z"}, {36, "36"}, {255, "255"},
  };
  for (auto [node, text] : cases) EXPECT_EQ(door::NodeCharacter(node), text) << node;
}

TEST(MbfToRealTest, DecodesAndTruncatesTowardsZero) {
  struct Case {
    std::array<uint8_t, 4> bytes;
    double value;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x81}, 1},
      {{0x00, 0x00, 0x80, 0x81}, -1},
      {{0x00, 0x00, 0x40, 0x81}, 1},    // 1.5
      {{0x00, 0x00, 0x00, 0x80}, 0},    // 0.5
      {{0x00, 0x00, 0x2c, 0x84}, 10},   // 10.75
      {{0x00, 0x00, 0xac, 0x84}, -10},  // -10.75
      {{0x9a, 0x99, 0x6f, 0x86}, 59},   // 59.9
      {{0x00, 0xc0, 0x28, 0x8c}, 2700},
      {{0x00, 0xa0, 0x0c, 0x90}, 36000},
      {{0x00, 0x00, 0x00, 0xa9}, 1099511627776.0},  // 2^40: no 32-bit overflow
      {{0x12, 0x34, 0xd6, 0x00}, 0},                // exponent 0 is zero whatever the rest
  };
  for (const Case& c : cases) EXPECT_EQ(door::MbfToReal(c.bytes), c.value) << c.value;
}

TEST_F(DropFileTest, NormalisesNamesAndMinutesAfterTheReader) {
  struct Case {
    std::string minutes;
    uint16_t maxTime;
    int16_t minutesAllowed;
  };
  const Case cases[] = {
      {"120", 60, 60}, {"120", 999, 120},   {"60", 60, 60},
      {"-5", 60, -5},  {"40000", 999, 999},  // held at the 16-bit limit, then capped
  };
  for (const Case& c : cases) {
    ScratchDirectory::Write("DOOR.SYS", DoorSysText({{19, c.minutes}}));
    config().control.maxTime = c.maxTime;
    ASSERT_TRUE(Read(door::kDoorSys));
    EXPECT_EQ(config().caller.minutesAllowed, c.minutesAllowed) << c.minutes << " " << c.maxTime;
    EXPECT_EQ(config().caller.userFirstName, "MARA");
    EXPECT_EQ(config().caller.userLastName, "QUILL");
  }
}

TEST_F(DropFileTest, UpperCasesOnlyAToZAndLeavesTheCutToThirtyToTheSession) {
  const std::string li = "\xc0\xee";  // 李 in GB2312
  const std::string name = li + "ara " + std::string(40, 'q');
  ScratchDirectory::Write("DOOR.SYS", DoorSysText({{10, name}}));
  ASSERT_TRUE(Read(door::kDoorSys));
  EXPECT_EQ(config().caller.userFirstName, li + "ARA");
  EXPECT_EQ(config().caller.userLastName, std::string(40, 'Q'));
}

// 王玥 in GBK: 玥's trail byte is the letter h, which stays as it is.
TEST_F(DropFileTest, ATrailByteThatLooksLikeALetterIsNotUpperCased) {
  ScratchDirectory::Write("DOOR.SYS", DoorSysText({{10, "\xcd\xf5\xab\x68 li"}}));
  ASSERT_TRUE(Read(door::kDoorSys));
  EXPECT_EQ(config().caller.userFirstName, "\xcd\xf5\xab\x68");
  EXPECT_EQ(config().caller.userLastName, "LI");
}

// Names reach other callers and the sysop: no byte in them may steer a terminal, and they
// are in the wall's charset, whatever the BBS writes them in.
TEST_F(DropFileTest, NamesAreTheWallsTextWithoutControlBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"MARA\x1b]0;OWNED\x07 QUILL", "MARA.]0;OWNED."},
      {"A\x9b"
       "2J\x7f\x80 B",
       "A.2J.."},
      {"\xd6\x9b\xd0 X", "\xd6\x9b\xd0"},                  // 9Bh inside a character is its trail
      {"\xe7\x8e\x8b\xe4\xba\x94 X", "\xcd\xf5\xce\xe5"},  // 王五 from UTF-8
  };
  t.machine.SetDropFileNameReader([](std::string_view name) {  // as the host converts 王五
    return name == "\xe7\x8e\x8b\xe4\xba\x94" ? "\xcd\xf5\xce\xe5" : std::string(name);
  });
  for (const auto& [line, first] : cases) {
    ScratchDirectory::Write("DOOR.SYS", DoorSysText({{10, line}}));
    ASSERT_TRUE(Read(door::kDoorSys));
    EXPECT_EQ(config().caller.userFirstName, first) << line;
  }
}

TEST_F(DropFileTest, AnUnknownTypeReadsNothingButStillNormalises) {
  config().caller.baudRate = 9600;
  config().control.comPort = 3;
  config().caller.userFirstName = "orvan";
  config().caller.minutesAllowed = 2000;
  config().control.maxTime = 999;
  config().caller.graphicsLevel = door::kAnsiMonoGraphics;
  ASSERT_TRUE(Read(static_cast<door::BbsType>(2)));
  EXPECT_EQ(config().caller.baudRate, 0u);
  EXPECT_EQ(config().control.comPort, 3);
  EXPECT_EQ(config().caller.userFirstName, "ORVAN");
  EXPECT_EQ(config().caller.minutesAllowed, 999);
  EXPECT_EQ(config().caller.graphicsLevel, door::kAnsiMonoGraphics);
  EXPECT_TRUE(ShownLines().empty());
}

TEST_F(DropFileTest, TheTwoLogOnsReadNoFile) {
  ASSERT_TRUE(Read(door::kMaintenanceLogon));
  EXPECT_EQ(config().caller.userFirstName, "SYSTEM");
  EXPECT_EQ(config().caller.userLastName, "MAINTENANCE");

  config().control.sysopFirstName = "Orvan";
  config().control.sysopLastName = "Telmik";
  t.TypeLocal("\r");         // an empty answer: the sysop
  door::LocalLogon(t.door);  // as the session asks it, before the drop-file step
  ASSERT_TRUE(Read(door::kLocal));
  EXPECT_EQ(config().caller.userFirstName, "ORVAN");
  EXPECT_EQ(config().caller.userLastName, "TELMIK");
  EXPECT_TRUE(config().caller.localOnly);
}

TEST_F(DropFileTest, AMissingFileEndsTheProgramWithItsMessage) {
  struct Case {
    door::BbsType type;
    uint8_t node;
    Lines shown;
  };
  const Case cases[] = {
      {door::kPcb14, 1, {"ERROR: ... Unable to open pcboard.sys file..."}},
      {door::kPcb15, 1, {"ERROR: ... Unable to open pcboard.sys file..."}},
      {door::kPcb12, 1, {"ERROR: Can't read system file PCBOARD.SYS"}},
      {door::kRbbs, 12, {"ERROR: Can't open DORINFOC.DEF"}},
      {door::kQuick, 36, {"ERROR: Can't open DORINFO36.DEF"}},
      {door::kDorinfo1, 7, {"ERROR: Can't open DORINFO1.DEF"}},
      {door::kPhoenix, 1, {"Opening file \"info.bbs\"", "ERROR: Error in opening \"info.bbs\""}},
      {door::kWwiv, 1, {"Opening file \"Chain.txt\"", "ERROR: Error in opening \"Chain.txt\""}},
      {door::kDoorSys, 1, {"Opening \"DOOR.SYS\".", "ERROR: Cannot load DOOR.SYS"}},
      {door::kSpitfire, 1, {"Opening \"SFDOORS.DAT\".", "ERROR: Cannot load SFDOORS.DAT"}},
      {door::kTwoAm, 1, {"Opening JUMPER.DAT", "ERROR: Cannot open JUMPER.DAT"}},
      {door::kTriBbs, 1, {"Opening TRIBBS.SYS", "ERROR: Cannot open TRIBBS.SYS"}},
  };
  for (const Case& c : cases) {
    t.machine.console().ClearWindow();
    config().switches.nodeNumber = c.node;
    EXPECT_FALSE(Read(c.type)) << int{c.type};
    EXPECT_EQ(exitStatus, door::kDropFileMissing);
    EXPECT_EQ(ShownLines(), c.shown) << int{c.type};
  }
}

TEST_F(DropFileTest, ReadsLinesAsADosProgramReadsAText) {
  const std::string full =
      "COM2:\r\n2\r\n3\r\n4\r\n38400\r\n6\r\n7\r\n8\r\n9\r\nmara quill\r\n"
      "11\r\n12\r\n13\r\n14\r\n20\r\n16\r\n17\r\n18\r\n45\r\nGR\r\n";
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string lastName;
    uint16_t securityLevel;
    int16_t minutes;
    uint8_t graphicsLevel;
  };
  const Case cases[] = {
      {"CR LF", full, "QUILL", 20, 45, 3},
      {"LF alone", replace(full, "\r\n", "\n"), "QUILL", 20, 45, 3},
      {"CR alone", replace(full, "\r\n", "\r"), "QUILL", 20, 45, 3},
      {"no end on the last line", full.substr(0, full.size() - 2), "QUILL", 20, 45, 3},
      {"a 300-byte line 10 is cut, its rest skipped",
       replace(full, "mara quill", "mara " + std::string(300, 'q')), std::string(250, 'Q'), 20, 45,
       3},
  };
  for (const Case& c : cases) {
    ScratchDirectory::Write("DOOR.SYS", c.bytes);
    ASSERT_TRUE(Read(door::kDoorSys)) << c.what;
    EXPECT_EQ(config().caller.userLastName, c.lastName) << c.what;
    EXPECT_EQ(config().caller.securityLevel, c.securityLevel) << c.what;
    EXPECT_EQ(config().caller.minutesAllowed, c.minutes) << c.what;
    EXPECT_EQ(config().caller.graphicsLevel, c.graphicsLevel) << c.what;
  }
}

// A file that ends before the lines its reader takes is cut short or no such drop file:
// the session stops naming the first line missing, rather than going on with no name and
// no time (over at once as "Time up"), or as a local session.
TEST_F(DropFileTest, AFileCutShortNamesItsFirstMissingLine) {
  const std::string doorSys = DoorSysText();
  size_t afterLine15 = 0;
  for (int line = 0; line < 15; ++line) afterLine15 = doorSys.find("\r\n", afterLine15) + 2;
  struct Case {
    const char* what;
    door::BbsType type;
    const char* name;
    std::string bytes;
    std::string detail;
  };
  const Case cases[] = {
      {"empty", door::kDoorSys, "DOOR.SYS", "", "line 1 of the 20"},
      {"three lines", door::kDoorSys, "DOOR.SYS", "COM1:\r\n2\r\n3\r\n", "line 4 of the 20"},
      {"Ctrl-Z after line 15", door::kDoorSys, "DOOR.SYS",
       doorSys.substr(0, afterLine15) + "\x1a" + doorSys.substr(afterLine15), "line 16 of the 20"},
      {"binary", door::kDoorSys, "DOOR.SYS",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0",
                   9),
       "line 2 of the 20"},
      {"four lines of DORINFO", door::kRbbs, "DORINFO1.DEF", "BBS\r\nORVAN\r\nTELMIK\r\nCOM1\r\n",
       "line 5 of the 12"},
      {"two lines of CHAIN.TXT", door::kWwiv, "chain.txt", "1\r\nmara quill\r\n",
       "line 3 of the 23"},
  };
  for (const Case& c : cases) {
    ScratchDirectory::Write(c.name, c.bytes);
    t.machine.console().ClearWindow();
    EXPECT_FALSE(Read(c.type)) << c.what;
    EXPECT_EQ(exitStatus, door::kDropFileUnusable) << c.what;
    std::string upper = UpperCase(c.name);
    EXPECT_EQ(ShownLines().back(), "ERROR: " + upper + " is too short") << c.what;
    EXPECT_EQ(t.machine.report().exitNote().line, "ERROR: " + upper + " is too short (" + c.name +
                                                      ": " + c.detail +
                                                      " the door reads is missing)")
        << c.what;
    std::filesystem::remove(c.name);
  }
}

TEST_F(DropFileTest, FindsTheFileUnderTheDropPathWhateverItsLetterCase) {
  std::filesystem::create_directory("Node7");
  ScratchDirectory::Write("Node7/door.sys", DoorSysText());
  config().switches.dropPath = "NODE7\\";  // as the /P switch leaves a path
  ASSERT_TRUE(Read(door::kDoorSys));
  EXPECT_EQ(config().caller.userFirstName, "MARA");
  EXPECT_EQ(config().caller.minutesAllowed, 45);

  config().switches.dropPath = "C:\\NODE7\\";  // a drive means nothing here
  EXPECT_FALSE(Read(door::kDoorSys));
}

// Each row's size is what its reader demands: a file one line (or byte) short of it stops
// the session saying what is missing, and the whole size is enough.
TEST_F(DropFileTest, EachFormatsFileOneShortOfItsRowEndsTheProgram) {
  for (const door::DropFileFormat& format : door::kDropFileFormats) {
    std::string name = door::ForNode(format.fileName, config().switches.nodeNumber);
    bool isRecord = std::holds_alternative<door::RecordParser>(format.parse);
    auto file = [&](int size) {
      return isRecord ? std::string(static_cast<size_t>(size), ' ') : DropText(size, {});
    };
    std::string tooShort = "ERROR: " + UpperCase(name) + " is too short";
    std::string missing = isRecord ? "incomplete record at the end"
                                   : "line " + std::to_string(format.size) + " of the " +
                                         std::to_string(format.size) + " the door reads is missing";

    ScratchDirectory::Write(name, file(format.size - 1));
    t.machine.console().ClearWindow();
    EXPECT_FALSE(Read(format.type)) << format.word;
    EXPECT_EQ(exitStatus, door::kDropFileUnusable) << format.word;
    EXPECT_EQ(ShownLines().back(), tooShort) << format.word;
    EXPECT_EQ(t.machine.report().exitNote().line, tooShort + " (" + name + ": " + missing + ")");

    ScratchDirectory::Write(name, file(format.size));
    t.machine.console().ClearWindow();
    Read(format.type);  // the parser may still refuse what the lines say
    Lines shown = ShownLines();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), tooShort), 0) << format.word;
    std::filesystem::remove(name);
  }
}

// Every format has a sample for the sysop to start from. PCBoard 12.x's shares its name
// with the later versions' and has a folder of its own.
TEST_F(DropFileTest, TheNodeSamplesAreALocalCallerOfFortyFiveMinutes) {
  for (const door::DropFileFormat& format : door::kDropFileFormats) {
    config().switches.dropPath = std::string(PINBOD_NODE_DIR) + "/samples/" +
                                 (format.type == door::kPcb12 ? "pcboard12/" : "");
    ASSERT_TRUE(Read(format.type)) << format.word;
    EXPECT_EQ(config().caller.userFirstName, "MARA") << format.word;
    EXPECT_EQ(config().caller.userLastName, "QUILL") << format.word;
    EXPECT_EQ(config().caller.minutesAllowed, 45) << format.word;
    EXPECT_TRUE(config().caller.localOnly) << format.word;
  }
}

}  // namespace
