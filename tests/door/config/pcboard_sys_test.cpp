// PCBOARD.SYS in its two layouts, the samples built byte by byte from the record layout.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "door/state/fatal_start_error.h"
#include "tests/door/config/drop_file_fixture.h"

namespace {

using testing_support::DropFileTest;
using testing_support::ScratchDirectory;

// Builds 128-byte PCBOARD.SYS records in memory and checks what the readers make of them. Record15
// and Record12 start from blanks and lay the values of Fields15 or Fields12 at zero-based offsets,
// so a test names just the fields it is about. Some tests hand the record straight to a parser
// with a new SessionConfig. The DropFileTest ones write it to the scratch directory and go through
// Read, which also covers opening the file and refusing a short one.
void Put(std::string& record, size_t at, size_t width, const std::string& text) {
  std::string field = text;
  // Pads short text with blanks and cuts long text, so the replace below swaps equal lengths and
  // later offsets don't move.
  field.resize(width, ' ');
  record.replace(at, width, field);
}

// The fields of a PCBoard 14.x/15.x record that the door reads; every other byte is a blank.
struct Fields15 {
  char graphics = 'Y';
  std::string portSpeed = "38400";
  std::string connectSpeed = "38400";
  std::string firstName = "MARA";
  std::string fullName = "MARA QUILL";
  int16_t minutes = 45;
  char port = '1';
  uint8_t flags = 0;
};

std::string Record15(const Fields15& f) {
  std::string record(128, ' ');
  Put(record, 11, 1, std::string(1, f.graphics));
  Put(record, 13, 5, f.portSpeed);
  Put(record, 18, 5, f.connectSpeed);
  Put(record, 25, 15, f.firstName);
  Put(record, 84, 25, f.fullName);
  // Low byte first: 0x0123 is stored as 23 01, and -3 as FD FF.
  record[109] = static_cast<char>(f.minutes & 0xFF);
  record[110] = static_cast<char>((f.minutes >> 8) & 0xFF);
  record[125] = f.port;
  record[127] = static_cast<char>(f.flags);
  return record;
}

// A Microsoft Binary Format single, as PCBoard 12.x stores its times.
std::string Mbf(double value) {
  // Zero is four zero bytes; the steps below would give it an exponent byte of 128.
  if (value == 0) return std::string(4, '\0');
  int exponent = 0;
  double fraction = std::frexp(std::fabs(value), &exponent);  // 0.5 to 1
  // Scales the fraction to 24 bits. 2700 is 0.6591796875 * 2^12, so the mantissa is 0xA8C000 and
  // the bytes are 00 C0 28 8C. The top mantissa bit is 1 for any nonzero value, so it is not
  // stored and the sign takes its place.
  auto mantissa = static_cast<uint32_t>(std::lround(std::ldexp(fraction, 24)));
  return {static_cast<char>(mantissa & 0xFF), static_cast<char>((mantissa >> 8) & 0xFF),
          static_cast<char>(((mantissa >> 16) & 0x7F) | (value < 0 ? 0x80 : 0)),
          static_cast<char>(exponent + 128)};
}

struct Fields12 {
  std::string rateCode = "96";
  std::string fullName = "MARA QUILL";
  char graphics = '1';
  double a = 2700, b = 36000, c = 36000;  // (A - B + C) / 60 minutes
};

std::string Record12(const Fields12& f) {
  std::string record(128, ' ');
  Put(record, 10, 2, f.rateCode);
  Put(record, 14, 25, f.fullName);
  record[57] = f.graphics;
  record.replace(72, 4, Mbf(f.a));
  // C is stored before B, unlike their order in the formula.
  record.replace(76, 4, Mbf(f.c));
  record.replace(80, 4, Mbf(f.b));
  return record;
}

TEST(DropFileParserTest, Pcboard15TakesRatePortAndLocality) {
  struct Case {
    Fields15 fields;
    uint32_t baudRate;
    uint8_t comPort;
    bool localOnly;
  };
  const Case cases[] = {
      {{}, 38400, 1, false},
      {{.connectSpeed = "Local"}, 0, 0, true},
      {{.connectSpeed = "LOCAL"}, 38400, 1, false},  // only "Local" in this case
      {{.portSpeed = "2400"}, 2400, 1, false},       // blank-padded to five
      {{.portSpeed = " 2400"}, 2400, 1, false},
      {{.port = '0'}, 38400, 0, true},
      {{.port = ' '}, 38400, 0, true},
      {{.portSpeed = "0"}, 0, 0, true},
  };
  for (const Case& c : cases) {
    door::SessionConfig config;
    config.control.bbsType = door::kPcb14;
    door::ParsePcboardSys(Record15(c.fields), config);
    EXPECT_EQ(config.caller.baudRate, c.baudRate) << c.fields.portSpeed << c.fields.connectSpeed;
    EXPECT_EQ(config.control.comPort, c.comPort) << c.fields.port;
    EXPECT_EQ(config.caller.localOnly, c.localOnly);
    EXPECT_EQ(config.caller.minutesAllowed, 45);
    EXPECT_EQ(config.caller.securityLevel, 50);
  }
}

TEST(DropFileParserTest, Pcboard15GraphicsAndTheRipFlag) {
  struct Case {
    door::BbsType type;
    char graphics;
    uint8_t flags;
    uint8_t level;
  };
  const Case cases[] = {
      {door::kPcb14, 'Y', 0, 3}, {door::kPcb14, 'N', 0, 1},    {door::kPcb14, '7', 0, 1},
      {door::kPcb14, 'X', 0, 1},  // undefined characters are plain text
      {door::kPcb14, 'y', 0, 1}, {door::kPcb15, 'N', 2, 5},    {door::kPcb14, 'N', 2, 1},
      {door::kPcb15, 'Y', 1, 3}, {door::kPcb15, 'Y', 0xFF, 5},
  };
  for (const Case& c : cases) {
    door::SessionConfig config;
    config.control.bbsType = c.type;
    door::ParsePcboardSys(Record15({.graphics = c.graphics, .flags = c.flags}), config);
    EXPECT_EQ(config.caller.graphicsLevel, c.level) << c.graphics << " " << int{c.flags};
  }
}

TEST_F(DropFileTest, Pcboard15NamesAndMinutes) {
  struct Case {
    std::string firstName, fullName;
    int16_t minutes;
    std::string first, last;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"JOHN", "JOHN SMITH", 45, "JOHN", "SMITH"},
      {"mara", "mara quill", 45, "MARA", "QUILL"},
      {"  MARA", "MARA VAN QUILL", 45, "MARA", "VAN QUILL"},  // inner blanks stay here
      {nul + nul + "MARA" + std::string(9, '\0'), "MADONNA" + std::string(18, '\0'), 45, "MARA",
       "MADONNA"},
      {"MARA", "MARAQUILLOFNORTHVALEHARBR", 45, "MARA", "MARAQUILLOFNORTHVALEHARBR"},
      {"", "", 45, " ", " "},  // all padding: one blank stays
      {"MARA", "MARA QUILL", -3, "MARA", "QUILL"},
      {"MARA", "MARA QUILL", 0x0123, "MARA", "QUILL"},
  };
  for (const Case& c : cases) {
    ScratchDirectory::Write(
        "PCBOARD.SYS",
        Record15({.firstName = c.firstName, .fullName = c.fullName, .minutes = c.minutes}));
    ASSERT_TRUE(Read(door::kPcb15));
    EXPECT_EQ(config().caller.userFirstName, c.first) << c.fullName;
    EXPECT_EQ(config().caller.userLastName, c.last) << c.fullName;
    EXPECT_EQ(config().caller.minutesAllowed, c.minutes);
  }
}

TEST(DropFileParserTest, Pcboard12LineRateCodes) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"12", 1200}, {"24", 2400}, {"48", 4800}, {"96", 9600}, {"19", 19200},
      {"14", 300},  {"30", 300},  {"  ", 300},  {"L", 300},
  };
  for (auto [code, rate] : cases) {
    door::SessionConfig config;
    config.control.comPort = 2;
    config.caller.securityLevel = 77;
    door::ParsePcboard12(Record12({.rateCode = code}), config);
    EXPECT_EQ(config.caller.baudRate, rate) << code;
    EXPECT_EQ(config.caller.localOnly, code[0] == 'L') << code;
    EXPECT_EQ(config.control.comPort, 2);  // not in this file
    EXPECT_EQ(config.caller.securityLevel, 0);
  }
}

TEST_F(DropFileTest, Pcboard12MinutesNameAndGraphics) {
  struct Case {
    double a, b, c;
    int16_t minutes;
  };
  const Case cases[] = {
      {2700, 36000, 36000, 45}, {0, 0, 2700, 45},  {0, 2700, 0, 0},  // below zero: no time
      {2670, 0, 0, 45},                                              // 44.5 rounds up
      {2669, 0, 0, 44},         {29.9, 0, 0.9, 0},  // each value loses its fraction first
      {36000, 0, 0, 255},
  };
  for (const Case& c : cases) {
    ScratchDirectory::Write("PCBOARD.SYS", Record12({.a = c.a, .b = c.b, .c = c.c}));
    ASSERT_TRUE(Read(door::kPcb12));
    EXPECT_EQ(config().caller.minutesAllowed, c.minutes) << c.a << " " << c.b << " " << c.c;
  }

  const std::pair<char, uint8_t> graphics[] = {{'0', 1}, {'1', 3}, {' ', 3}};
  for (auto [character, level] : graphics) {
    ScratchDirectory::Write("PCBOARD.SYS", Record12({.graphics = character}));
    ASSERT_TRUE(Read(door::kPcb12));
    EXPECT_EQ(config().caller.graphicsLevel, level) << character;
  }

  ScratchDirectory::Write("PCBOARD.SYS",
                          Record12({.fullName = std::string("mara\0van quill", 14)}));
  ASSERT_TRUE(Read(door::kPcb12));
  EXPECT_EQ(config().caller.userFirstName, "MARA");
  EXPECT_EQ(config().caller.userLastName, "VANQUILL");
}

TEST_F(DropFileTest, AShortPcboardSysEndsTheProgram) {
  for (door::BbsType type : {door::kPcb12, door::kPcb14, door::kPcb15}) {
    for (size_t size : {0, 127}) {
      t.console().ClearWindow();
      ScratchDirectory::Write("PCBOARD.SYS", Record12({}).substr(0, size));
      EXPECT_FALSE(Read(type)) << int{type} << " " << size;
      EXPECT_EQ(exitStatus, door::kDropFileUnusable);
      EXPECT_EQ(ShownLines(), std::vector<std::string>{"ERROR: PCBOARD.SYS is too short"});
    }
  }
}

TEST_F(DropFileTest, PcboardSysIsOnlyRead) {
  // Permission bits don't stop the superuser, so the test would prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  const std::pair<door::BbsType, std::string> cases[] = {{door::kPcb15, Record15({})},
                                                         {door::kPcb12, Record12({})}};
  for (const auto& [type, record] : cases) {
    // The previous round left the file without write permission, so it must go before a new one
    // can be written.
    std::filesystem::remove("PCBOARD.SYS");
    ScratchDirectory::Write("PCBOARD.SYS", record);
    ASSERT_EQ(chmod("PCBOARD.SYS", 0444), 0);
    EXPECT_TRUE(Read(type)) << int{type};
  }
}

}  // namespace
