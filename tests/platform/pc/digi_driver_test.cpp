/*
 * Calls the driver as a DOS program would, through the machine's serial interrupt, and judges it
 * by the registers that come back and by what reached the line. Most tests share a machine with
 * the Digi driver resident and a scripted line on its first port; one adds a second line that
 * backs up. The last two run without that fixture: one shows how the interrupt answers with no
 * driver resident, the other how driver names are parsed.
 */
#include "platform/pc/digi_driver.h"

#include <gtest/gtest.h>

#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_line.h"

namespace {

using namespace pc::digi;

// A line whose host side takes nothing until it is told to: its output backs up.
class BackedUpLine final : public host::Line {
 public:
  // Bytes sent and not yet taken; Send adds one each time, whatever the count, so a test can set
  // any fill level directly.
  size_t pending = 0;
  bool hostTakes = false;

  std::optional<uint8_t> Receive() override { return std::nullopt; }
  bool ReceiveReady() override { return false; }
  void Send(uint8_t) override { ++pending; }
  // Takes all or nothing: while hostTakes is false a flush changes nothing, which is what keeps
  // the output backed up.
  void Flush() override {
    if (hostTakes) pending = 0;
  }
  void DiscardOutput() override { pending = 0; }
  void DiscardInput() override {}
  size_t OutputPending() override { return pending; }
  bool CarrierDetect() override { return true; }
  bool ClearToSend() override { return true; }
  void SetDataTerminalReady(bool) override {}
  void SetRate(uint32_t) override {}
  int ReadinessDescriptor() override { return -1; }
};

class DigiDriverTest : public ::testing::Test {
 protected:
  DigiDriverTest() {
    machine.SetResidentDriver(pc::ResidentDriver::Digi);
    machine.AttachLine(1, &line);
  }

  // The function goes in AH and its argument in AL, so Call(0x42) enters with AX = 4200h. Ports
  // count from 0 in DX but from 1 in AttachLine: port 0 here is the line attached as 1.
  pc::Registers Call(uint8_t function, uint8_t al = 0, uint16_t port = 0, uint16_t bx = 0) {
    pc::Registers r;
    r.ax = static_cast<uint16_t>((function << 8) | al);
    r.bx = bx;
    r.dx = port;
    machine.Interrupt(pc::kSerialInterrupt, r);
    return r;
  }
  // The name comes back as a far pointer in ES:BX, so it has to be read out of the machine's
  // memory.
  std::string Name() {
    pc::Registers r = Call(kDescribe, kDescribeName);
    return machine.memory().ReadText(pc::FarPointer{r.es, r.bx}, 100);
  }

  // Declared before the machine, which is constructed with it and must be destroyed first.
  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  testing_support::ScriptedLine line;
};

TEST_F(DigiDriverTest, DescribesItself) {
  // The length is given because the expected text includes the closing zero, where a plain C
  // string would end: five letters and the zero make 6.
  EXPECT_EQ(Name(), std::string("QDIGI\0", 6));
  pc::Registers version = Call(kDescribe, kDescribeVersion);
  EXPECT_NE(version.ah(), kUnknown);
  EXPECT_EQ(version.bx, 312);
  // 17 is 0011h, so AH is 0 and cannot be mistaken for the unknown answer.
  EXPECT_EQ(version.ax, 17);
  pc::Registers board = Call(kDescribe, kDescribeBoard);
  EXPECT_EQ(board.ax, 3);                                           // PC/Xe
  // BX picks the board, counted from 0.
  EXPECT_EQ(Call(kDescribe, kDescribeBoard, 0, 1).ah(), kUnknown);  // one board only

  // The setters act on a driver already resident: the next calls answer with the new values.
  machine.digi().SetName("XDIGI");
  machine.digi().SetVersion(pc::DigiDriver::Version{500, 2});
  machine.digi().SetBoardType(5);
  EXPECT_EQ(Name(), std::string("XDIGI\0", 6));
  EXPECT_EQ(Call(kDescribe, kDescribeVersion).bx, 500);
  EXPECT_EQ(Call(kDescribe, kDescribeBoard).al(), 5);
}

TEST_F(DigiDriverTest, WithoutVersionOrBoardThoseAnswersAreFFh) {
  // An empty optional takes away that one answer; the name is still given.
  machine.digi().SetVersion(std::nullopt);
  machine.digi().SetBoardType(std::nullopt);
  EXPECT_EQ(Call(kDescribe, kDescribeVersion).ah(), kUnknown);
  EXPECT_EQ(Call(kDescribe, kDescribeBoard).ah(), kUnknown);
  EXPECT_EQ(Name(), std::string("QDIGI\0", 6));
}

TEST_F(DigiDriverTest, PortIsPresentOnlyWithALine) {
  EXPECT_NE(Call(kProbePort).ah(), kUnknown);
  EXPECT_EQ(Call(kProbePort, 0, 1).ah(), kUnknown);  // COM2: nothing attached
  EXPECT_EQ(Call(kProbePort, 0, 9).ah(), kUnknown);
}

TEST_F(DigiDriverTest, SendsReceivesAndReportsTheLine) {
  EXPECT_EQ(Call(kSend, 'A').ax & kRoomToSend, kRoomToSend);
  EXPECT_EQ(line.sent, "A");

  pc::Registers idle = Call(kStatus);
  EXPECT_EQ(idle.ax & (kRoomToSend | kDataReady), kRoomToSend);
  EXPECT_EQ(idle.ax & kCarrierDetect, kCarrierDetect);
  EXPECT_NE(Call(kReceive).ax & kReceiveErrors, 0);  // nothing received: an error, not a byte

  line.Type("z");
  // Asking for the status does not consume the byte: the receive after it still gets 'z'.
  EXPECT_EQ(Call(kStatus).ax & kDataReady, kDataReady);
  pc::Registers received = Call(kReceive);
  EXPECT_EQ(received.ax & kReceiveErrors, 0);
  EXPECT_EQ(received.al(), 'z');

  // The carrier is looked up on each status call, not remembered from the earlier one.
  line.carrier = false;
  EXPECT_EQ(Call(kStatus).ax & kCarrierDetect, 0);
}

TEST_F(DigiDriverTest, OutputCallsReachTheLine) {
  Call(kResetLine);
  EXPECT_EQ(line.purges, 1);
  EXPECT_EQ(Call(kPortOptions).ah(), 0);
  EXPECT_EQ(Call(kFlushOutput).ah(), 0);
  EXPECT_EQ(Call(0x42).ah(), kUnknown);  // a function the driver does not know
}

TEST_F(DigiDriverTest, RoomComesBackOnceTheHostTakesTheOutput) {
  BackedUpLine backedUp;
  // Attached as 2, so the calls below name it as port 1.
  machine.AttachLine(2, &backedUp);
  // One byte short of full: the send below brings the count to exactly kTransmitBufferSize, and
  // the room flag must already be off in that call's own answer.
  backedUp.pending = pc::DigiDriver::kTransmitBufferSize - 1;
  EXPECT_EQ(Call(kSend, 'x', 1).ax & kRoomToSend, 0);  // that byte filled the board's buffer
  EXPECT_EQ(Call(kStatus, 0, 1).ax & kRoomToSend, 0);
  backedUp.hostTakes = true;
  // No further send is needed: the status call itself gets the waiting output moved, so a program
  // that polls for room sees it return.
  EXPECT_EQ(Call(kStatus, 0, 1).ax & kRoomToSend, kRoomToSend);
  EXPECT_EQ(backedUp.pending, 0u);
}

TEST(BareBiosTest, WithoutADriverNothingAnswersAsOne) {
  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  testing_support::ScriptedLine line;
  machine.AttachLine(1, &line);
  machine.SetResidentDriver(pc::ResidentDriver::None);
  auto call = [&](uint16_t ax) {
    pc::Registers r;
    r.ax = ax;
    machine.Interrupt(pc::kSerialInterrupt, r);
    return r;
  };
  EXPECT_NE(call(pc::fossil::kInitialise << 8).ax, pc::fossil::kInitialised);  // no FOSSIL
  EXPECT_EQ(call(kProbePort << 8).ah(), kUnknown);                             // no Digi port
  EXPECT_EQ(call(0x0300).ah() & 0x80, 0x80);                                   // the BIOS times out
  // AH = 1 sends AL, here 41h, 'A'; it fails as well, and the line must have seen nothing.
  EXPECT_EQ(call(0x0141).ah() & 0x80, 0x80);
  EXPECT_EQ(line.sent, "");
}

TEST(ResidentDriverNamedTest, KnowsTheThreeNames) {
  EXPECT_EQ(pc::ResidentDriverNamed("fossil"), pc::ResidentDriver::Fossil);
  EXPECT_EQ(pc::ResidentDriverNamed("digi"), pc::ResidentDriver::Digi);
  EXPECT_EQ(pc::ResidentDriverNamed("none"), pc::ResidentDriver::None);
  // A name that is not known gives no value rather than a default driver.
  EXPECT_EQ(pc::ResidentDriverNamed("uart"), std::nullopt);
}

}  // namespace
