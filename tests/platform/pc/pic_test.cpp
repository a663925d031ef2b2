#include "platform/pc/pic.h"

#include <gtest/gtest.h>

#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_line.h"

namespace pc {
namespace {

constexpr uint16_t kMaster = pc::pic::kMasterCommand;
constexpr uint16_t kSlave = pc::pic::kSlaveCommand;
constexpr uint16_t kCom1 = kComBase[0];

uint8_t Requests(Pic& pic, uint16_t command) {
  pic.Out(command, pc::pic::kReadRequests);
  return pic.In(command);
}

uint8_t InService(Pic& pic, uint16_t command) {
  pic.Out(command, pc::pic::kReadInService);
  return pic.In(command);
}

TEST(PicTest, MasksStartClosedAndReadBack) {
  Pic pic;
  EXPECT_EQ(pic.In(pc::pic::kMasterMask), 0xFF);
  EXPECT_EQ(pic.In(pc::pic::kSlaveMask), 0xFF);
  pic.Out(pc::pic::kMasterMask, 0xEF);
  pic.Out(pc::pic::kSlaveMask, 0xFB);
  EXPECT_EQ(pic.In(pc::pic::kMasterMask), 0xEF);
  EXPECT_EQ(pic.In(pc::pic::kSlaveMask), 0xFB);
}

TEST(PicTest, MaskedRequestWaitsUntilUnmasked) {
  Pic pic;
  pic.SetInput(4, true);
  EXPECT_EQ(pic.NextRequest(), std::nullopt);
  EXPECT_EQ(Requests(pic, kMaster), 0x10);
  pic.Out(pc::pic::kMasterMask, 0xEF);
  EXPECT_EQ(pic.NextRequest(), 4);
}

TEST(PicTest, LowerLineFirstAndInServiceHoldsBackItsOwnLevelAndBelow) {
  Pic pic;
  pic.Out(pc::pic::kMasterMask, 0x00);
  pic.SetInput(4, true);
  pic.SetInput(3, true);
  ASSERT_EQ(pic.NextRequest(), 3);
  pic.Acknowledge(3);
  EXPECT_EQ(pic.NextRequest(), std::nullopt);  // 4 waits behind 3
  pic.SetInput(1, true);
  ASSERT_EQ(pic.NextRequest(), 1);  // a higher line still gets through
  pic.Acknowledge(1);
  EXPECT_EQ(InService(pic, kMaster), 0x0A);

  pic.Out(kMaster, pc::pic::kEndOfInterrupt);  // ends the highest priority one: 1
  EXPECT_EQ(InService(pic, kMaster), 0x08);
  pic.Out(kMaster, pc::pic::kEndOfInterrupt);
  EXPECT_EQ(InService(pic, kMaster), 0x00);
  EXPECT_EQ(pic.NextRequest(), 4);
}

TEST(PicTest, SpecificEndOfInterruptEndsTheNamedLine) {
  Pic pic;
  pic.Acknowledge(5);
  pic.Acknowledge(3);
  pic.Out(kMaster, 0x65);
  EXPECT_EQ(InService(pic, kMaster), 0x08);
}

TEST(PicTest, RequestIsARisingEdgeWithdrawnIfTheWireDrops) {
  Pic pic;
  pic.Out(pc::pic::kMasterMask, 0x00);
  pic.SetInput(4, true);
  pic.Acknowledge(4);
  pic.Out(kMaster, pc::pic::kEndOfInterrupt);
  EXPECT_EQ(pic.NextRequest(), std::nullopt);  // held high: no new request
  pic.SetInput(4, false);
  pic.SetInput(4, true);
  EXPECT_EQ(pic.NextRequest(), 4);

  pic.SetInput(3, true);
  pic.SetInput(3, false);
  EXPECT_EQ(Requests(pic, kMaster), 0x10);
}

TEST(PicTest, SlaveReachesTheProcessorThroughTheCascadeLine) {
  Pic pic;
  pic.Out(pc::pic::kSlaveMask, 0xF3);  // IRQ 10 and 11
  pic.SetInput(10, true);
  EXPECT_EQ(pic.NextRequest(), std::nullopt);  // the cascade line is masked
  pic.Out(pc::pic::kMasterMask, 0xEB);         // cascade and IRQ 4
  ASSERT_EQ(pic.NextRequest(), 10);
  pic.Acknowledge(10);
  EXPECT_EQ(InService(pic, kMaster), 0x04);
  EXPECT_EQ(InService(pic, kSlave), 0x04);

  pic.SetInput(4, true);
  pic.SetInput(11, true);
  EXPECT_EQ(pic.NextRequest(), std::nullopt);  // both below the cascade line in service
  pic.Out(kMaster, pc::pic::kEndOfInterrupt);
  EXPECT_EQ(pic.NextRequest(), 4);  // 11 still waits behind 10 on the slave
  pic.Out(kSlave, pc::pic::kEndOfInterrupt);
  EXPECT_EQ(pic.NextRequest(), 11);
}

// Interrupts delivered by the machine, with COM1's UART pulling IRQ 4.
class InterruptDeliveryTest : public testing::Test {
 protected:
  void SetUp() override { machine.AttachLine(1, &line); }
  // The holding register is empty and its interrupt is switched on, OUT2 on.
  void RaiseIrq4() {
    machine.Out(kCom1 + uart::kModemControl, uart::kOut2);
    machine.Out(kCom1 + uart::kInterruptEnable, uart::kHoldingEmptyInterrupt);
  }
  void LowerIrq4() { machine.Out(kCom1 + uart::kInterruptEnable, 0x00); }
  uint8_t MasterInService() {
    machine.Out(kMaster, pc::pic::kReadInService);
    return machine.In(kMaster);
  }

  testing_support::ManualClock clock;
  Machine machine{clock, nullptr};
  testing_support::ScriptedLine line;
  int runs = 0;
};

TEST_F(InterruptDeliveryTest, HandlerRunsWithInterruptsOffBeforeTheCallReturns) {
  bool enabledInside = true;
  machine.SetVector(IrqVector(4), [&] {
    ++runs;
    enabledInside = machine.InterruptsEnabled();
    machine.In(kCom1 + uart::kInterruptId);  // naming the interrupt clears it
    machine.Out(kMaster, pc::pic::kEndOfInterrupt);
  });
  machine.Out(pc::pic::kMasterMask, 0xEF);
  RaiseIrq4();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(enabledInside);
  EXPECT_TRUE(machine.InterruptsEnabled());
  EXPECT_EQ(MasterInService(), 0x00);
}

TEST_F(InterruptDeliveryTest, NothingIsTakenWhileTheFlagIsOffOrTheLineMasked) {
  machine.SetVector(IrqVector(4), [&] { ++runs; });
  RaiseIrq4();
  EXPECT_EQ(runs, 0);  // masked
  machine.DisableInterrupts();
  machine.Out(pc::pic::kMasterMask, 0xEF);
  EXPECT_EQ(runs, 0);
  machine.EnableInterrupts();
  EXPECT_EQ(runs, 1);
}

TEST_F(InterruptDeliveryTest, InServiceHoldsBackTheNextEdgeUntilTheEndOfInterrupt) {
  machine.SetVector(IrqVector(4), [&] { ++runs; });  // sends no end of interrupt itself
  machine.Out(pc::pic::kMasterMask, 0xEF);
  RaiseIrq4();
  ASSERT_EQ(runs, 1);
  LowerIrq4();
  RaiseIrq4();
  EXPECT_EQ(runs, 1);
  machine.Out(kMaster, pc::pic::kEndOfInterrupt);
  EXPECT_EQ(runs, 2);
}

// A handler may put another in its own vector: it runs on to its end, and the next
// interrupt goes to the new one.
TEST_F(InterruptDeliveryTest, HandlerThatReplacesItselfRunsToItsEnd) {
  int laterRuns = 0;
  machine.SetVector(IrqVector(4), [&] {
    machine.SetVector(IrqVector(4), [&] {
      ++laterRuns;
      machine.In(kCom1 + uart::kInterruptId);
      machine.Out(kMaster, pc::pic::kEndOfInterrupt);
    });
    ++runs;  // still its own captures after the vector changed
    machine.In(kCom1 + uart::kInterruptId);
    machine.Out(kMaster, pc::pic::kEndOfInterrupt);
  });
  machine.Out(pc::pic::kMasterMask, 0xEF);
  RaiseIrq4();
  EXPECT_EQ(runs, 1);
  LowerIrq4();
  RaiseIrq4();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(laterRuns, 1);
}

// COM1 and COM3 share IRQ 4: the line is up while either pulls it, so one letting go
// as the other takes hold, in the same moment, makes no new request.
TEST_F(InterruptDeliveryTest, TwoUartsOnOneIrqShareItsLine) {
  constexpr uint16_t kCom3 = kComBase[2];
  testing_support::ScriptedLine line3;
  machine.AttachLine(3, &line3);
  machine.Out(kCom3 + uart::kModemControl, uart::kOut2 | uart::kDataTerminalReady);
  machine.Out(kCom3 + uart::kInterruptEnable, uart::kReceivedDataInterrupt);
  RaiseIrq4();  // COM1's holding register empty; IRQ 4 stays masked
  machine.Out(kMaster, pc::pic::kReadRequests);
  ASSERT_EQ(machine.In(kMaster), 0x10);
  machine.pic().Acknowledge(4);  // taken: the request is gone, the line still up

  line3.Type("z");
  machine.In(kCom1 + uart::kInterruptId);  // COM1 lets go as COM3 takes the byte in
  machine.Out(kMaster, pc::pic::kReadRequests);
  EXPECT_EQ(machine.In(kMaster), 0x00);

  machine.In(kCom3 + uart::kData);  // COM3 lets go too: the line drops
  LowerIrq4();
  RaiseIrq4();
  machine.Out(kMaster, pc::pic::kReadRequests);
  EXPECT_EQ(machine.In(kMaster), 0x10);
}

// With no handler in its vector an IRQ gets the BIOS's: an end of interrupt to its
// controller (and the master), so later interrupts are not held back.
TEST_F(InterruptDeliveryTest, EmptyVectorGetsAnEndOfInterrupt) {
  for (int irq : {5, 10}) {
    SCOPED_TRACE(irq);
    Machine fresh{clock, nullptr};
    fresh.Out(pc::pic::kMasterMask, 0x00);
    fresh.Out(pc::pic::kSlaveMask, 0x00);
    fresh.pic().SetInput(irq, true);
    fresh.EnableInterrupts();
    EXPECT_EQ(Requests(fresh.pic(), kMaster) | Requests(fresh.pic(), kSlave), 0x00);  // taken
    EXPECT_EQ(InService(fresh.pic(), kMaster), 0x00);
    EXPECT_EQ(InService(fresh.pic(), kSlave), 0x00);
  }
}

TEST_F(InterruptDeliveryTest, PortsWithNothingBehindThemReadFF) {
  for (uint16_t port : {0x2F8, 0x2FD, 0x3E8, 0x2EE, 0x300, 0x60})
    EXPECT_EQ(machine.In(port), 0xFF) << std::hex << port;
}

}  // namespace
}  // namespace pc
