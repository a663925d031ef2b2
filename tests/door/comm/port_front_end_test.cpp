#include "door/comm/port_front_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/comm/digi_port.h"
#include "door/comm/fossil_port.h"
#include "door/comm/uart_port.h"
#include "door/session/session.h"
#include "door/state/port_back_end_states.h"
#include "platform/pc/io_map.h"
#include "tests/door/comm/serial_calls.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using door::kDigiPort;
using door::kFossilPort;
using door::kUartPort;
using door::PortBackEnd;
namespace digi = pc::digi;
namespace fossil = pc::fossil;
using testing_support::CallsOf;
using testing_support::ScratchDirectory;
using testing_support::Show;
using testing_support::TestDoor;
using testing_support::UseBackEnd;

// The function numbers of the calls, leaving out the sends and status polls of a session
// (functions 01h-03h and the block sends of both drivers).
bool IsDataTransfer(uint8_t function) {
  return (function != fossil::kSetRate && function <= fossil::kStatus) ||
         function == fossil::kTransmitBlock || function == digi::kSendBlock;
}

std::vector<int> FunctionsOf(TestDoor& t) {
  std::vector<int> functions;
  for (const pc::Registers& r : t.machine.TakeTrace())
    if (!IsDataTransfer(r.ah())) functions.push_back(r.ah());
  return functions;
}

const char* BackEndName(const PortBackEnd* backEnd) {
  return backEnd == &kFossilPort ? "FOSSIL" : backEnd == &kDigiPort ? "Digi" : "UART";
}

// Whether OpenPort succeeds, by back-end and by what answers behind INT 14h.
TEST(OpenPortTest, SucceedsOnlyWhenTheDriverAnswers) {
  struct Case {
    const char* name;
    const PortBackEnd* backEnd;
    bool extendedFossil;
    pc::ResidentDriver resident;
    bool lineAttached;
    bool opens;
  } const kCases[] = {
      {"FOSSIL", &kFossilPort, false, pc::ResidentDriver::Fossil, true, true},
      {"FOSSIL without a line", &kFossilPort, false, pc::ResidentDriver::Fossil, false, false},
      {"no FOSSIL", &kFossilPort, false, pc::ResidentDriver::None, true, false},
      {"XFOSSIL, no FOSSIL", &kFossilPort, true, pc::ResidentDriver::None, false, true},
      {"Digi", &kDigiPort, false, pc::ResidentDriver::Digi, true, true},
      {"Digi without a line", &kDigiPort, false, pc::ResidentDriver::Digi, false, false},
      {"no Digi", &kDigiPort, false, pc::ResidentDriver::None, true, false},
  };
  for (const Case& c : kCases) {
    TestDoor t;
    if (c.lineAttached) t.machine.AttachLine(1, &t.caller);
    t.machine.SetResidentDriver(c.resident);
    t.door.port.backEnd = c.backEnd;
    t.door.config.control.extendedFossil = c.extendedFossil;
    EXPECT_EQ(door::OpenPort(t.door, 1), c.opens) << c.name;
    EXPECT_EQ(t.door.port.openSucceeded, c.opens) << c.name;
    EXPECT_EQ(t.door.port.portNumber, 1) << c.name;
  }
}

// The registers of every INT 14h call each operation makes, on COM2 (driver port 1).
struct CallCase {
  const char* name;
  const PortBackEnd& backEnd;
  bool extendedFossil;
  bool openFirst;
  std::function<void(door::Door&)> operation;
  std::vector<std::string> calls;
};

class PortCallsTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(PortCallsTest, CarryOnlyTheNamedRegisters) {
  const CallCase& c = GetParam();
  TestDoor t;
  UseBackEnd(t, c.backEnd, c.extendedFossil);
  t.caller.Type("k");
  if (c.openFirst) door::OpenPort(t.door, 2);
  CallsOf(t);
  c.operation(t.door);
  EXPECT_EQ(CallsOf(t), c.calls);
}

void Open2(door::Door& d) {
  door::OpenPort(d, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Fossil, PortCallsTest,
    ::testing::Values(
        CallCase{"Open", kFossilPort, false, false, Open2, {"AX=0500 DX=0001", "AX=0400 DX=0001"}},
        CallCase{"OpenExtended",
                 kFossilPort,
                 true,
                 false,
                 Open2,
                 {"AX=0900 DX=0001", "AX=0A00 DX=0001"}},
        CallCase{"SetLineRate",
                 kFossilPort,
                 false,
                 true,
                 [](door::Door& d) { door::SetLineRate(d, 2400); },
                 {"AX=00A3 DX=0001"}},
        CallCase{"SetLineRateExtended",
                 kFossilPort,
                 true,
                 true,
                 [](door::Door& d) { door::SetLineRate(d, 2400); },
                 {}},
        CallCase{"SendByte",
                 kFossilPort,
                 false,
                 true,
                 [](door::Door& d) { door::SendByte(d, 'A'); },
                 {"AX=0141 DX=0001"}},
        CallCase{"ByteAvailable",
                 kFossilPort,
                 false,
                 true,
                 [](door::Door& d) { EXPECT_TRUE(door::ByteAvailable(d)); },
                 {"AX=0300 DX=0001"}},
        CallCase{"ReadByte",
                 kFossilPort,
                 false,
                 true,
                 [](door::Door& d) { EXPECT_EQ(door::ReadByte(d), 'k'); },
                 {"AX=0300 DX=0001", "AX=0200 DX=0001"}},
        CallCase{"CarrierPresent",
                 kFossilPort,
                 false,
                 true,
                 [](door::Door& d) { EXPECT_TRUE(door::CarrierPresent(d)); },
                 {"AX=0300 DX=0001"}},
        CallCase{"DrainOutput", kFossilPort, false, true, door::DrainOutput, {"AX=0800 DX=0001"}},
        CallCase{"PurgeOutput", kFossilPort, false, true, door::PurgeOutput, {"AX=0900 DX=0001"}},
        CallCase{"ClosePort",
                 kFossilPort,
                 false,
                 true,
                 [](door::Door& d) { door::ClosePort(d, 2); },
                 {"AX=0500 DX=0001"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Digi, PortCallsTest,
    ::testing::Values(
        CallCase{"Open", kDigiPort, false, false, Open2, {"AX=0C00 DX=0001", "AX=F400 DX=0001"}},
        CallCase{"SetLineRate",
                 kDigiPort,
                 false,
                 true,
                 [](door::Door& d) { door::SetLineRate(d, 2400); },
                 {"AX=0900 DX=0001"}},
        // Right after the open the door first waits for a status that reports room.
        CallCase{"SendByte",
                 kDigiPort,
                 false,
                 true,
                 [](door::Door& d) {
                   EXPECT_FALSE(d.backEnds->digi.transmitReady);
                   door::SendByte(d, 'A');
                   door::SendByte(d, 'B');
                 },
                 {"AX=0300 DX=0001", "AX=0141 DX=0001", "AX=0142 DX=0001"}},
        CallCase{"ByteAvailable",
                 kDigiPort,
                 false,
                 true,
                 [](door::Door& d) { EXPECT_TRUE(door::ByteAvailable(d)); },
                 {"AX=0300 DX=0001"}},
        CallCase{"ReadByte",
                 kDigiPort,
                 false,
                 true,
                 [](door::Door& d) { EXPECT_EQ(door::ReadByte(d), 'k'); },
                 {"AX=0300 DX=0001", "AX=0200 DX=0001"}},
        CallCase{"CarrierPresent",
                 kDigiPort,
                 false,
                 true,
                 [](door::Door& d) {
                   EXPECT_TRUE(door::CarrierPresent(d));
                   EXPECT_TRUE(d.backEnds->digi.transmitReady);
                 },
                 {"AX=0300 DX=0001"}},
        CallCase{"DrainOutput", kDigiPort, false, true, door::DrainOutput, {"AX=1100 DX=0001"}},
        CallCase{"PurgeOutput", kDigiPort, false, true, door::PurgeOutput, {"AX=1100 DX=0001"}},
        CallCase{
            "ClosePort", kDigiPort, false, true, [](door::Door& d) { door::ClosePort(d, 2); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendByteTest, GivesUpWhenTheCarrierGoesWhileWaiting) {
  for (const PortBackEnd* backEnd : {&kDigiPort, &kUartPort}) {
    TestDoor t;
    UseBackEnd(t, *backEnd);
    door::WritePortTable(t.door, door::ReadPortTable(t.door));
    ASSERT_TRUE(door::OpenPort(t.door, 1));
    CallsOf(t);
    // Digi waits for a status reporting room, the UART for CTS: neither comes.
    t.caller.carrier = false;
    t.caller.clearToSend = false;
    door::SendByte(t.door, 'A');
    if (backEnd == &kDigiPort) {
      EXPECT_EQ(CallsOf(t), std::vector<std::string>{"AX=0300 DX=0000"});
    }
    for (int moment = 0; moment < 4; ++moment) door::CarrierPresent(t.door);
    EXPECT_EQ(t.caller.sent, "") << BackEndName(backEnd);
  }
}

TEST(ReadByteTest, NothingWaitingGivesZeroOnEveryBackEnd) {
  for (const PortBackEnd* backEnd : {&kFossilPort, &kDigiPort, &kUartPort}) {
    TestDoor t;
    UseBackEnd(t, *backEnd);
    door::WritePortTable(t.door, door::ReadPortTable(t.door));
    ASSERT_TRUE(door::OpenPort(t.door, 1));
    EXPECT_FALSE(door::ByteAvailable(t.door));
    EXPECT_EQ(door::ReadByte(t.door), 0);
    // Only status calls: a receive call would wait for the byte.
    uint8_t receive = backEnd == &kDigiPort ? digi::kReceive : fossil::kReceive;
    for (const pc::Registers& r : t.machine.TakeTrace()) EXPECT_NE(r.ah(), receive);
  }
}

TEST(PortTest, BytesFlowBothWaysOnEveryBackEnd) {
  for (const PortBackEnd* backEnd : {&kFossilPort, &kDigiPort, &kUartPort}) {
    TestDoor t;
    UseBackEnd(t, *backEnd);
    door::WritePortTable(t.door, door::ReadPortTable(t.door));
    ASSERT_TRUE(door::OpenPort(t.door, 1));
    door::SetLineRate(t.door, 2400);
    for (char c : std::string("Hi")) door::SendByte(t.door, static_cast<uint8_t>(c));
    door::DrainOutput(t.door);
    // The UART's shift register still holds the last byte until its next moment.
    EXPECT_TRUE(door::CarrierPresent(t.door));
    EXPECT_EQ(t.TakeSent(), "Hi") << BackEndName(backEnd);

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

// A block reaches the caller as the same bytes sent one by one would, whatever its length
// next to the drivers' buffers (1 KiB in PC memory, the Digi board's 4 KiB, the UART
// driver's ring, here 2 KiB).
TEST(SendBlockTest, SendsWhatSendByteWouldOnEveryBackEnd) {
  std::string long_block;
  for (int i = 0; i < 5000; ++i) long_block += static_cast<char>(i % 256);
  for (const std::string& block : {std::string(), std::string("x"), long_block}) {
    for (const PortBackEnd* backEnd : {&kFossilPort, &kDigiPort, &kUartPort}) {
      TestDoor t;
      UseBackEnd(t, *backEnd);
      door::WritePortTable(t.door, door::ReadPortTable(t.door));
      ASSERT_TRUE(door::OpenPort(t.door, 1));
      door::SetLineRate(t.door, 2400);
      door::SendBlock(t.door, block);
      door::DrainOutput(t.door);
      // The UART's last two bytes leave in its next three moments.
      for (int moment = 0; moment < 3; ++moment) door::CarrierPresent(t.door);
      std::string sent = t.TakeSent();
      EXPECT_EQ(sent.size(), block.size()) << BackEndName(backEnd);
      EXPECT_TRUE(sent == block) << BackEndName(backEnd) << ", " << block.size() << " bytes";
    }
  }
}

TEST(SendBlockTest, GivesUpWhenTheCarrierGoesWhileWaiting) {
  for (const PortBackEnd* backEnd : {&kDigiPort, &kUartPort}) {
    TestDoor t;
    UseBackEnd(t, *backEnd);
    door::WritePortTable(t.door, door::ReadPortTable(t.door));
    ASSERT_TRUE(door::OpenPort(t.door, 1));
    t.caller.carrier = false;
    t.caller.clearToSend = false;
    door::SendBlock(t.door, "lost");
    for (int moment = 0; moment < 4; ++moment) door::CarrierPresent(t.door);
    EXPECT_EQ(t.caller.sent, "") << BackEndName(backEnd);
  }
}

// A modem's line whose CTS drops once `limit` bytes have gone out on it; after the door
// has found it off a while, the carrier goes too, and the waiting door gives up.
struct ModemDroppingCts : testing_support::ScriptedLine {
  explicit ModemDroppingCts(size_t limit) : limit(limit) { modemLines = true; }
  bool ClearToSend() override {
    if (sent.size() < limit) return true;
    if (++answeredOff > 20) carrier = false;
    return false;
  }
  size_t limit;
  int answeredOff = 0;
};

// On a line with modem lines CTS is tested before each byte of a block, by the UART
// back-end as by the resident drivers' flow control, so a modem that drops CTS mid-text
// gets nothing more (but the byte already in the UART).
TEST(SendBlockTest, OutputStopsWhereAModemDropsCts) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
  for (const PortBackEnd* backEnd : {&kFossilPort, &kDigiPort, &kUartPort}) {
    for (size_t limit : {size_t{1024}, size_t{1}, text.size()}) {
      TestDoor t;
      ModemDroppingCts modem(limit);
      UseBackEnd(t, *backEnd);
      t.machine.AttachLine(1, &modem);
      door::WritePortTable(t.door, door::ReadPortTable(t.door));
      ASSERT_TRUE(door::OpenPort(t.door, 1));
      door::SetLineRate(t.door, 2400);
      door::SendBlock(t.door, text);
      for (int moment = 0; moment < 4; ++moment) door::CarrierPresent(t.door);
      t.machine.FlushLines();
      EXPECT_GE(modem.sent.size(), limit) << BackEndName(backEnd);
      EXPECT_LE(modem.sent.size(), limit + (backEnd == &kUartPort))
          << BackEndName(backEnd) << ", CTS dropped after " << limit;
      EXPECT_EQ(modem.sent, text.substr(0, modem.sent.size())) << BackEndName(backEnd);
    }
  }
}

// A remote caller on COM1 named by DOOR.SYS, at `graphics` ("GR" colour ANSI, "NG" plain).
std::string DoorSys(const std::string& graphics) {
  std::string sample = ScratchDirectory::Read(PINBOD_NODE_DIR "/samples/DOOR.SYS");
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = sample.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(sample.substr(at, end - at));
  lines[0] = "COM1:";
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
    t.machine.TraceInterrupt(pc::kSerialInterrupt);
    t.machine.SetParameters({});
    return t.machine.RunProgram([&] { door::StartSession(t.door, "pinbod.ctl"); });
  }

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
  EXPECT_EQ(FunctionsOf(t),
            (std::vector<int>{fossil::kDriverInfo, fossil::kDeinitialise, fossil::kInitialise,
                              fossil::kSetRate, fossil::kFlushOutput, fossil::kDeinitialise}));
  EXPECT_EQ(t.caller.rate, 38400u);
}

TEST_F(SessionPortTest, ExtendedFossilIsOnlyPurgedAndDrained) {
  ASSERT_EQ(StartFor("XFOSSIL\r\n"), 0);
  EXPECT_EQ(FunctionsOf(t), (std::vector<int>{fossil::kDriverInfo, fossil::kPurgeOutput,
                                              fossil::kPurgeInput, fossil::kFlushOutput}));
  EXPECT_EQ(t.caller.rate, 0u);
}

TEST_F(SessionPortTest, DigiIsDescribedProbedAndDrained) {
  t.machine.SetResidentDriver(pc::ResidentDriver::Digi);
  ASSERT_EQ(StartFor("DIGI\r\n"), 0);
  EXPECT_EQ(FunctionsOf(t),
            (std::vector<int>{digi::kDescribe, digi::kDescribe, digi::kDescribe, digi::kProbePort,
                              digi::kPortOptions, digi::kResetLine, digi::kFlushOutput}));
  EXPECT_TRUE(t.ScreenShows("QDIGI"));
}

}  // namespace
