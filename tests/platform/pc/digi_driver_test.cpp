#include "platform/pc/digi_driver.h"

#include <gtest/gtest.h>

#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_line.h"

namespace {

// A line whose host side takes nothing until it is told to: its output backs up.
class BackedUpLine final : public host::Line {
 public:
  size_t pending = 0;
  bool hostTakes = false;

  std::optional<uint8_t> Receive() override { return std::nullopt; }
  bool ReceiveReady() override { return false; }
  void Send(uint8_t) override { ++pending; }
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

constexpr uint8_t kRoom = 0x20;  // AH of 01h and 03h

class DigiDriverTest : public ::testing::Test {
 protected:
  DigiDriverTest() {
    machine.SetResidentDriver(pc::ResidentDriver::Digi);
    machine.AttachLine(1, &line);
  }

  pc::Registers Call(uint8_t function, uint8_t al = 0, uint16_t port = 0, uint16_t bx = 0) {
    pc::Registers r;
    r.ax = static_cast<uint16_t>((function << 8) | al);
    r.bx = bx;
    r.dx = port;
    machine.Interrupt(0x14, r);
    return r;
  }
  std::string Name() {
    pc::Registers r = Call(0x06, 0xFF);
    return machine.memory().ReadText(pc::FarPointer{r.es, r.bx}, 100);
  }

  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  testing_support::ScriptedLine line;
};

TEST_F(DigiDriverTest, DescribesItself) {
  EXPECT_EQ(Name(), std::string("QDIGI\0", 6));
  pc::Registers version = Call(0x06, 0x01);
  EXPECT_NE(version.ah(), 0xFF);
  EXPECT_EQ(version.bx, 312);
  EXPECT_EQ(version.ax, 17);
  pc::Registers board = Call(0x06, 0x02);
  EXPECT_EQ(board.ax, 3);                        // PC/Xe
  EXPECT_EQ(Call(0x06, 0x02, 0, 1).ah(), 0xFF);  // one board only

  machine.digi().SetName("XDIGI");
  machine.digi().SetVersion(pc::DigiDriver::Version{500, 2});
  machine.digi().SetBoardType(5);
  EXPECT_EQ(Name(), std::string("XDIGI\0", 6));
  EXPECT_EQ(Call(0x06, 0x01).bx, 500);
  EXPECT_EQ(Call(0x06, 0x02).al(), 5);
}

TEST_F(DigiDriverTest, WithoutVersionOrBoardThoseAnswersAreFFh) {
  machine.digi().SetVersion(std::nullopt);
  machine.digi().SetBoardType(std::nullopt);
  EXPECT_EQ(Call(0x06, 0x01).ah(), 0xFF);
  EXPECT_EQ(Call(0x06, 0x02).ah(), 0xFF);
  EXPECT_EQ(Name(), std::string("QDIGI\0", 6));
}

TEST_F(DigiDriverTest, PortIsPresentOnlyWithALine) {
  EXPECT_NE(Call(0x0C).ah(), 0xFF);
  EXPECT_EQ(Call(0x0C, 0, 1).ah(), 0xFF);  // COM2: nothing attached
  EXPECT_EQ(Call(0x0C, 0, 9).ah(), 0xFF);
}

TEST_F(DigiDriverTest, SendsReceivesAndReportsTheLine) {
  EXPECT_EQ(Call(0x01, 'A').ah() & kRoom, kRoom);
  EXPECT_EQ(line.sent, "A");

  pc::Registers idle = Call(0x03);
  EXPECT_EQ(idle.ah() & (kRoom | 0x01), kRoom);
  EXPECT_EQ(idle.al() & 0x80, 0x80);
  EXPECT_NE(Call(0x02).ah() & 0x8E, 0);  // nothing received: an error, not a byte

  line.Type("z");
  EXPECT_EQ(Call(0x03).ah() & 0x01, 0x01);
  pc::Registers received = Call(0x02);
  EXPECT_EQ(received.ah() & 0x8E, 0);
  EXPECT_EQ(received.al(), 'z');

  line.carrier = false;
  EXPECT_EQ(Call(0x03).al() & 0x80, 0);
}

TEST_F(DigiDriverTest, OutputCallsReachTheLine) {
  Call(0x09);
  EXPECT_EQ(line.purges, 1);
  EXPECT_EQ(Call(0xF4).ah(), 0);
  EXPECT_EQ(Call(0x11).ah(), 0);
  EXPECT_EQ(Call(0x42).ah(), 0xFF);  // a function the driver does not know
}

TEST_F(DigiDriverTest, RoomComesBackOnceTheHostTakesTheOutput) {
  BackedUpLine backedUp;
  machine.AttachLine(2, &backedUp);
  backedUp.pending = pc::DigiDriver::kTransmitBufferSize - 1;
  EXPECT_EQ(Call(0x01, 'x', 1).ah() & kRoom, 0);  // that byte filled the board's buffer
  EXPECT_EQ(Call(0x03, 0, 1).ah() & kRoom, 0);
  backedUp.hostTakes = true;
  EXPECT_EQ(Call(0x03, 0, 1).ah() & kRoom, kRoom);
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
    machine.Interrupt(0x14, r);
    return r;
  };
  EXPECT_NE(call(0x0400).ax, 0x1954);         // no FOSSIL
  EXPECT_EQ(call(0x0C00).ah(), 0xFF);         // no Digi port
  EXPECT_EQ(call(0x0300).ah() & 0x80, 0x80);  // the BIOS times out
  EXPECT_EQ(call(0x0141).ah() & 0x80, 0x80);
  EXPECT_EQ(line.sent, "");
}

TEST(ResidentDriverNamedTest, KnowsTheThreeNames) {
  EXPECT_EQ(pc::ResidentDriverNamed("fossil"), pc::ResidentDriver::Fossil);
  EXPECT_EQ(pc::ResidentDriverNamed("digi"), pc::ResidentDriver::Digi);
  EXPECT_EQ(pc::ResidentDriverNamed("none"), pc::ResidentDriver::None);
  EXPECT_EQ(pc::ResidentDriverNamed("uart"), std::nullopt);
}

}  // namespace
