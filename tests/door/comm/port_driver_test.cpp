#include "door/comm/port_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "door/session/session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using door::PortBackEnd;
using testing_support::ScratchDirectory;
using testing_support::TestDoor;

// An INT 14h call as it reached the driver: AX and DX always, any other register only
// when it is not 0, so a register set by mistake shows.
std::string Show(const pc::Registers& r) {
  auto word = [](const char* name, uint16_t value) {
    char text[16];
    std::snprintf(text, sizeof text, " %s=%04X", name, value);
    return std::string(text);
  };
  std::string shown = word("AX", r.ax).substr(1) + word("DX", r.dx);
  if (r.bx != 0) shown += word("BX", r.bx);
  if (r.cx != 0) shown += word("CX", r.cx);
  if (r.si != 0) shown += word("SI", r.si);
  if (r.di != 0) shown += word("DI", r.di);
  if (r.es != 0) shown += word("ES", r.es);
  if (r.carry) shown += " CF";
  return shown;
}

std::vector<std::string> CallsOf(TestDoor& t) {
  std::vector<std::string> calls;
  for (const pc::Registers& r : t.machine.TakeTrace()) calls.push_back(Show(r));
  return calls;
}

// The function numbers of the calls, leaving out the sends and status polls of a session.
std::vector<int> FunctionsOf(TestDoor& t) {
  std::vector<int> functions;
  for (const pc::Registers& r : t.machine.TakeTrace())
    if (r.ah() == 0x00 || r.ah() > 0x03) functions.push_back(r.ah());
  return functions;
}

// A door with the caller on COM1 and COM2 through the chosen back-end, tracing INT 14h.
void UseBackEnd(TestDoor& t, PortBackEnd backEnd, bool extendedFossil = false) {
  t.machine.AttachLine(1, &t.caller);
  t.machine.AttachLine(2, &t.caller);
  t.machine.SetSerialDriver(backEnd == PortBackEnd::Digi ? pc::SerialDriver::Digi
                                                         : pc::SerialDriver::Fossil);
  t.door.port.backEnd = backEnd;
  t.door.config.extendedFossil = extendedFossil;
  t.door.config.localOnly = false;
  t.machine.TraceInterrupt(0x14);
}

struct RateCase {
  uint32_t rate;
  uint8_t standard, bnu;
  bool bnuHighRate;  // BX = CX = 69DCh for a BNU FOSSIL
};

TEST(FossilRateTest, EveryRowOfBothTables) {
  const RateCase kCases[] = {
      {0, 0x03, 0x03, false},     {110, 0x03, 0x03, false},   {299, 0x03, 0x03, false},
      {300, 0x43, 0x43, false},   {600, 0x63, 0x63, false},   {1200, 0x83, 0x83, false},
      {2400, 0xA3, 0xA3, false},  {3600, 0x03, 0x03, false},  {4800, 0xC3, 0xC3, false},
      {9600, 0xE3, 0xE3, false},  {9601, 0x03, 0x03, false},  {19200, 0x03, 0x03, false},
      {19201, 0x23, 0x23, false}, {38400, 0x23, 0x23, false}, {38401, 0x43, 0x63, true},
      {57600, 0x43, 0x63, true},  {57601, 0x63, 0x83, true},  {76800, 0x63, 0x83, true},
      {76801, 0x83, 0x83, true},  {115200, 0x83, 0x83, true}, {UINT32_MAX, 0x83, 0x83, true},
  };
  for (const RateCase& c : kCases) {
    for (bool bnu : {false, true}) {
      TestDoor t;
      UseBackEnd(t, PortBackEnd::Fossil);
      t.door.port.bnuFossil = bnu;
      door::SetLineRate(t.door, c.rate);
      pc::Registers expected;
      expected.ax = bnu ? c.bnu : c.standard;
      if (bnu && c.bnuHighRate) expected.bx = expected.cx = 0x69DC;
      EXPECT_EQ(CallsOf(t), std::vector<std::string>{Show(expected)})
          << c.rate << (bnu ? " BNU" : " standard");
    }
  }
}

TEST(FossilIdentificationTest, CopiedFromTheDriversFarPointer) {
  TestDoor t;
  UseBackEnd(t, PortBackEnd::Fossil);
  t.machine.fossil().SetIdentification("Test FOSSIL 1.0");
  EXPECT_EQ(door::SelectFossilDriver(t.door), std::string("Test FOSSIL 1.0\0", 16));
  EXPECT_EQ(t.door.port.backEnd, PortBackEnd::Fossil);
  ASSERT_TRUE(t.door.port.fossilInfo);
  pc::FarPointer info = *t.door.port.fossilInfo;
  EXPECT_EQ(CallsOf(t), std::vector<std::string>{Show(pc::Registers{
                            .ax = 0x1B00, .cx = 19, .di = info.offset, .es = info.segment})});

  // At most 62 bytes are taken; the record stays where it was.
  std::string longText(70, 'L');
  t.machine.fossil().SetIdentification(longText);
  EXPECT_EQ(door::SelectFossilDriver(t.door), std::string(62, 'L'));
  EXPECT_EQ(t.door.port.fossilInfo->segment, info.segment);
  EXPECT_EQ(t.door.port.fossilInfo->offset, info.offset);
}

TEST(FossilIdentificationTest, BnuAnywhereInTheCopySelectsTheBnuTable) {
  struct Case {
    std::string identification;
    bool bnu;
  } const kCases[] = {
      {"BNU 1.70 FOSSIL", true},
      {"a bnu-compatible driver", true},
      {"Quillmere FOSSIL driver, revision 5", false},
      {"B N U", false},
      {std::string(61, '-') + "BNU", false},  // past the 62 bytes copied
  };
  for (const Case& c : kCases) {
    TestDoor t;
    UseBackEnd(t, PortBackEnd::Fossil);
    t.machine.fossil().SetIdentification(c.identification);
    door::SelectFossilDriver(t.door);
    EXPECT_EQ(t.door.port.bnuFossil, c.bnu) << c.identification;
  }

  TestDoor t;
  UseBackEnd(t, PortBackEnd::Fossil);
  t.machine.fossil().SetIdentification("bnu");
  door::SelectFossilDriver(t.door);
  CallsOf(t);
  door::SetLineRate(t.door, 57600);
  EXPECT_EQ(CallsOf(t), std::vector<std::string>{
                            Show(pc::Registers{.ax = 0x0063, .bx = 0x69DC, .cx = 0x69DC})});
}

TEST(DigiDescriptionTest, NameVersionAndBoard) {
  struct Case {
    uint8_t boardType;
    const char* shown;
  } const kCases[] = {
      {1, "COM/Xi"}, {2, "MC/Xi"}, {3, "PC/Xe"}, {4, "PC/Xi"},
      {5, "PC/Xm"},  {0, "0"},     {6, "6"},     {200, "200"},
  };
  for (const Case& c : kCases) {
    TestDoor t;
    UseBackEnd(t, PortBackEnd::Digi);
    t.machine.digi().SetVersion(pc::DigiDriver::Version{312, 17});
    t.machine.digi().SetBoardType(c.boardType);
    // The name keeps its terminating zero.
    EXPECT_EQ(door::SelectDigiDriver(t.door),
              std::string("QDIGI\0 Version[312] : ", 22) + c.shown + "17");
    EXPECT_EQ(t.door.port.backEnd, PortBackEnd::Digi);
    EXPECT_EQ(CallsOf(t),
              (std::vector<std::string>{"AX=06FF DX=0000", "AX=0601 DX=0000", "AX=0602 DX=0000"}));
  }
}

TEST(DigiDescriptionTest, UnansweredQuestionsLeaveTheNameAndOneBlank) {
  TestDoor t;
  UseBackEnd(t, PortBackEnd::Digi);
  t.machine.digi().SetVersion(std::nullopt);
  t.machine.digi().SetBoardType(std::nullopt);
  t.machine.digi().SetName("LONGDIGINAME");  // only 8 bytes are taken
  EXPECT_EQ(door::SelectDigiDriver(t.door), "LONGDIGI ");

  t.machine.digi().SetName("QDIGI");
  EXPECT_EQ(door::SelectDigiDriver(t.door), std::string("QDIGI\0 ", 7));
}

// Whether OpenPort succeeds, by back-end and by what answers behind INT 14h.
TEST(OpenPortTest, SucceedsOnlyWhenTheDriverAnswers) {
  struct Case {
    const char* name;
    PortBackEnd backEnd;
    bool extendedFossil;
    pc::SerialDriver resident;
    bool lineAttached;
    bool opens;
  } const kCases[] = {
      {"FOSSIL", PortBackEnd::Fossil, false, pc::SerialDriver::Fossil, true, true},
      {"FOSSIL without a line", PortBackEnd::Fossil, false, pc::SerialDriver::Fossil, false, false},
      {"no FOSSIL", PortBackEnd::Fossil, false, pc::SerialDriver::None, true, false},
      {"XFOSSIL, no FOSSIL", PortBackEnd::Fossil, true, pc::SerialDriver::None, false, true},
      {"Digi", PortBackEnd::Digi, false, pc::SerialDriver::Digi, true, true},
      {"Digi without a line", PortBackEnd::Digi, false, pc::SerialDriver::Digi, false, false},
      {"no Digi", PortBackEnd::Digi, false, pc::SerialDriver::None, true, false},
  };
  for (const Case& c : kCases) {
    TestDoor t;
    if (c.lineAttached) t.machine.AttachLine(1, &t.caller);
    t.machine.SetSerialDriver(c.resident);
    t.door.port.backEnd = c.backEnd;
    t.door.config.extendedFossil = c.extendedFossil;
    EXPECT_EQ(door::OpenPort(t.door, 1), c.opens) << c.name;
    EXPECT_EQ(t.door.port.openSucceeded, c.opens) << c.name;
    EXPECT_EQ(t.door.port.portNumber, 1) << c.name;
  }
}

// The registers of every INT 14h call each operation makes, on COM2 (driver port 1).
struct CallCase {
  const char* name;
  PortBackEnd backEnd;
  bool extendedFossil;
  // Opens COM2 before the operation; the calls of that open are not part of `calls`.
  bool openFirst;
  std::function<void(door::Door&)> operation;
  std::vector<std::string> calls;
};

class PortCallsTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(PortCallsTest, CarryOnlyTheNamedRegisters) {
  const CallCase& c = GetParam();
  TestDoor t;
  UseBackEnd(t, c.backEnd, c.extendedFossil);
  // One key is waiting in every case, which is what lets ByteAvailable succeed and ReadByte return
  // 'k'.
  t.caller.Type("k");
  if (c.openFirst) door::OpenPort(t.door, 2);
  // Empties the record, so the open does not show up among the operation's calls.
  CallsOf(t);
  c.operation(t.door);
  EXPECT_EQ(CallsOf(t), c.calls);
}

void Open2(door::Door& d) {
  door::OpenPort(d, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Fossil, PortCallsTest,
    ::testing::Values(CallCase{"Open",
                               PortBackEnd::Fossil,
                               false,
                               false,
                               Open2,
                               {"AX=0500 DX=0001", "AX=0400 DX=0001"}},
                      CallCase{"OpenExtended",
                               PortBackEnd::Fossil,
                               true,
                               false,
                               Open2,
                               {"AX=0900 DX=0001", "AX=0A00 DX=0001"}},
                      CallCase{"SetLineRate",
                               PortBackEnd::Fossil,
                               false,
                               true,
                               [](door::Door& d) { door::SetLineRate(d, 2400); },
                               {"AX=00A3 DX=0001"}},
                      CallCase{"SetLineRateExtended",
                               PortBackEnd::Fossil,
                               true,
                               true,
                               [](door::Door& d) { door::SetLineRate(d, 2400); },
                               {}},
                      CallCase{"SendByte",
                               PortBackEnd::Fossil,
                               false,
                               true,
                               [](door::Door& d) { door::SendByte(d, 'A'); },
                               {"AX=0141 DX=0001"}},
                      CallCase{"ByteAvailable",
                               PortBackEnd::Fossil,
                               false,
                               true,
                               [](door::Door& d) { EXPECT_TRUE(door::ByteAvailable(d)); },
                               {"AX=0300 DX=0001"}},
                      CallCase{"ReadByte",
                               PortBackEnd::Fossil,
                               false,
                               true,
                               [](door::Door& d) { EXPECT_EQ(door::ReadByte(d), 'k'); },
                               {"AX=0300 DX=0001", "AX=0200 DX=0001"}},
                      CallCase{"CarrierPresent",
                               PortBackEnd::Fossil,
                               false,
                               true,
                               [](door::Door& d) { EXPECT_TRUE(door::CarrierPresent(d)); },
                               {"AX=0300 DX=0001"}},
                      CallCase{"DrainOutput",
                               PortBackEnd::Fossil,
                               false,
                               true,
                               door::DrainOutput,
                               {"AX=0800 DX=0001"}},
                      CallCase{"PurgeOutput",
                               PortBackEnd::Fossil,
                               false,
                               true,
                               door::PurgeOutput,
                               {"AX=0900 DX=0001"}},
                      CallCase{"ClosePort",
                               PortBackEnd::Fossil,
                               false,
                               true,
                               [](door::Door& d) { door::ClosePort(d, 2); },
                               {"AX=0500 DX=0001"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Digi, PortCallsTest,
    ::testing::Values(
        CallCase{
            "Open", PortBackEnd::Digi, false, false, Open2, {"AX=0C00 DX=0001", "AX=F400 DX=0001"}},
        CallCase{"SetLineRate",
                 PortBackEnd::Digi,
                 false,
                 true,
                 [](door::Door& d) { door::SetLineRate(d, 2400); },
                 {"AX=0900 DX=0001"}},
        // Right after the open the door first waits for a status that reports room.
        CallCase{"SendByte",
                 PortBackEnd::Digi,
                 false,
                 true,
                 [](door::Door& d) {
                   EXPECT_FALSE(d.port.digiTransmitReady);
                   door::SendByte(d, 'A');
                   door::SendByte(d, 'B');
                 },
                 {"AX=0300 DX=0001", "AX=0141 DX=0001", "AX=0142 DX=0001"}},
        CallCase{"ByteAvailable",
                 PortBackEnd::Digi,
                 false,
                 true,
                 [](door::Door& d) { EXPECT_TRUE(door::ByteAvailable(d)); },
                 {"AX=0300 DX=0001"}},
        CallCase{"ReadByte",
                 PortBackEnd::Digi,
                 false,
                 true,
                 [](door::Door& d) { EXPECT_EQ(door::ReadByte(d), 'k'); },
                 {"AX=0300 DX=0001", "AX=0200 DX=0001"}},
        CallCase{"CarrierPresent",
                 PortBackEnd::Digi,
                 false,
                 true,
                 [](door::Door& d) {
                   EXPECT_TRUE(door::CarrierPresent(d));
                   EXPECT_TRUE(d.port.digiTransmitReady);
                 },
                 {"AX=0300 DX=0001"}},
        CallCase{
            "DrainOutput", PortBackEnd::Digi, false, true, door::DrainOutput, {"AX=1100 DX=0001"}},
        CallCase{
            "PurgeOutput", PortBackEnd::Digi, false, true, door::PurgeOutput, {"AX=1100 DX=0001"}},
        CallCase{"ClosePort",
                 PortBackEnd::Digi,
                 false,
                 true,
                 [](door::Door& d) { door::ClosePort(d, 2); },
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendByteTest, GivesUpWhenTheCarrierGoesWhileWaiting) {
  for (PortBackEnd backEnd : {PortBackEnd::Digi, PortBackEnd::Internal}) {
    TestDoor t;
    UseBackEnd(t, backEnd);
    door::WritePortTable(t.door, door::ReadPortTable(t.door));
    ASSERT_TRUE(door::OpenPort(t.door, 1));
    CallsOf(t);
    // Digi waits for a status reporting room, the UART for CTS: neither comes.
    t.caller.carrier = false;
    t.caller.clearToSend = false;
    door::SendByte(t.door, 'A');
    if (backEnd == PortBackEnd::Digi) {
      EXPECT_EQ(CallsOf(t), std::vector<std::string>{"AX=0300 DX=0000"});
    }
    for (int moment = 0; moment < 4; ++moment) door::CarrierPresent(t.door);
    EXPECT_EQ(t.caller.sent, "") << static_cast<int>(backEnd);
  }
}

TEST(ReadByteTest, NothingWaitingGivesZeroOnEveryBackEnd) {
  for (PortBackEnd backEnd : {PortBackEnd::Fossil, PortBackEnd::Digi, PortBackEnd::Internal}) {
    TestDoor t;
    UseBackEnd(t, backEnd);
    door::WritePortTable(t.door, door::ReadPortTable(t.door));
    ASSERT_TRUE(door::OpenPort(t.door, 1));
    EXPECT_FALSE(door::ByteAvailable(t.door));
    EXPECT_EQ(door::ReadByte(t.door), 0);
    // Only status calls: a receive call would wait for the byte.
    for (const pc::Registers& r : t.machine.TakeTrace()) EXPECT_NE(r.ah(), 0x02);
  }
}

TEST(PortTest, BytesFlowBothWaysOnEveryBackEnd) {
  for (PortBackEnd backEnd : {PortBackEnd::Fossil, PortBackEnd::Digi, PortBackEnd::Internal}) {
    TestDoor t;
    UseBackEnd(t, backEnd);
    door::WritePortTable(t.door, door::ReadPortTable(t.door));
    ASSERT_TRUE(door::OpenPort(t.door, 1));
    door::SetLineRate(t.door, 2400);
    for (char c : std::string("Hi")) door::SendByte(t.door, static_cast<uint8_t>(c));
    door::DrainOutput(t.door);
    // The UART's shift register still holds the last byte until its next moment.
    EXPECT_TRUE(door::CarrierPresent(t.door));
    EXPECT_EQ(t.TakeSent(), "Hi") << static_cast<int>(backEnd);

    t.caller.Type("k");
    EXPECT_TRUE(door::CarrierPresent(t.door));  // as the key wait asks, pass by pass
    EXPECT_TRUE(door::ByteAvailable(t.door));
    EXPECT_EQ(door::ReadByte(t.door), 'k');
    EXPECT_FALSE(door::ByteAvailable(t.door));

    t.caller.carrier = false;
    EXPECT_FALSE(door::CarrierPresent(t.door));
    door::ClosePort(t.door, 1);
  }
}

// A remote caller on COM1 named by DOOR.SYS, at `graphics` ("GR" colour ANSI, "NG" plain).
std::string DoorSys(const std::string& graphics) {
  std::string sample = ScratchDirectory::Read(PINBOD_NODE_DIR "/samples/DOOR.SYS");
  std::vector<std::string> lines;
  // Each line ends at its CR LF, and text after the last one is dropped: "a\r\nb\r\nc" gives "a"
  // and "b".
  for (size_t at = 0, end; (end = sample.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(sample.substr(at, end - at));
  // The indexes count from 0 and are not checked, so the sample must have at least 20 lines.
  lines[0] = "COM1:";
  // FossilIsInitialisedSetAndClosed expects this same rate on the caller's line.
  lines[4] = "38400";
  lines[19] = graphics;
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

class SessionPortTest : public ::testing::Test {
 protected:
  // Starts a session for the DOOR.SYS caller; the exit status.
  int StartFor(const std::string& controlFile, const std::string& graphics = "GR") {
    ScratchDirectory::Write("pinbod.ctl", "BBSTYPE DOORSYS\r\n" + controlFile);
    ScratchDirectory::Write("DOOR.SYS", DoorSys(graphics));
    t.machine.AttachLine(1, &t.caller);
    t.machine.TraceInterrupt(0x14);
    t.machine.SetParameters({});
    return t.machine.RunProgram([&] { door::StartSession(t.door, "pinbod.ctl"); });
  }

  // Declared before `t`, so it is built first and destroyed last: the directory outlives the door.
  ScratchDirectory dir;
  TestDoor t;
};

TEST_F(SessionPortTest, CallerAtLevel3WithTheFossilReceivesTheStartUpColours) {
  ASSERT_EQ(StartFor("FOSSIL\r\n"), 0);
  EXPECT_EQ(t.TakeSent(),
            "\x1b[0;30m\r\n"
            "\x1b[!"
            "\r\n"
            "\x1b[44m"
            "\x1b[32;40m"
            "\x1b[1;32m"
            "\x1b[0m");
}

// Compared with level 3, the background colour (44) and the return to black (40) are missing;
// green alone (32) takes their place.
TEST_F(SessionPortTest, CallerAtLevel1GetsNoStatusBackground) {
  ASSERT_EQ(StartFor("FOSSIL\r\n", "NG"), 0);
  EXPECT_EQ(t.TakeSent(),
            "\x1b[0;30m\r\n"
            "\x1b[!"
            "\r\n"
            "\x1b[32m"
            "\x1b[1;32m"
            "\x1b[0m");
}

TEST_F(SessionPortTest, FossilIsInitialisedSetAndClosed) {
  ASSERT_EQ(StartFor("FOSSIL\r\n"), 0);
  EXPECT_EQ(FunctionsOf(t), (std::vector<int>{0x1B, 0x05, 0x04, 0x00, 0x08, 0x05}));
  EXPECT_EQ(t.caller.rate, 38400u);
}

TEST_F(SessionPortTest, ExtendedFossilIsOnlyPurgedAndDrained) {
  ASSERT_EQ(StartFor("XFOSSIL\r\n"), 0);
  EXPECT_EQ(FunctionsOf(t), (std::vector<int>{0x1B, 0x09, 0x0A, 0x08}));
  EXPECT_EQ(t.caller.rate, 0u);
}

TEST_F(SessionPortTest, DigiIsDescribedProbedAndDrained) {
  t.machine.SetSerialDriver(pc::SerialDriver::Digi);
  ASSERT_EQ(StartFor("DIGI\r\n"), 0);
  EXPECT_EQ(FunctionsOf(t), (std::vector<int>{0x06, 0x06, 0x06, 0x0C, 0xF4, 0x09, 0x11}));
  EXPECT_TRUE(t.ScreenShows("QDIGI"));
}

}  // namespace
