#include "door/comm/uart_driver.h"

#include <gtest/gtest.h>

#include <string>

#include "door/comm/port_front_end.h"
#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_line.h"

namespace door {
namespace {

constexpr uint16_t kCom1 = pc::kComBase[0];
// While the divisor latch bit of the line control register is set, kCom1 and kIer reach the low
// and high divisor bytes instead.
constexpr uint16_t kIer = kCom1 + pc::uart::kInterruptEnable, kLcr = kCom1 + pc::uart::kLineControl,
                   kMcr = kCom1 + pc::uart::kModemControl, kLsr = kCom1 + pc::uart::kLineStatus,
                   kMsr = kCom1 + pc::uart::kModemStatus;
using pc::pic::kMasterMask;
using pc::pic::kSlaveMask;
// UartDriverPort::status
constexpr uint8_t kTransmitEmpty = 0x04, kReceiveFull = 0x02, kReceiveDropped = 0x10;

class UartDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    machine.AttachLine(1, &caller);
    UartSetPortTable(driver, PortTable{});
  }

  // A failed ASSERT_TRUE leaves only this helper: the line is then not set, but the calling test
  // goes on.
  void OpenCom1(uint16_t receiveSize = 2048, uint16_t transmitSize = 2048) {
    ASSERT_TRUE(UartOpen(driver, machine, 1, receiveSize, transmitSize));
    UartSetLine(driver, machine, 1, 9600, 8, 'N', 1);
  }
  // Passes into the machine: the UARTs move on and the handler runs; then what the UART
  // sent is handed to the line.
  void Run(int passes = 32) {
    for (int i = 0; i < passes; ++i) machine.EnableInterrupts();
    machine.FlushLines();
  }
  // Takes only what the handler has already put in the ring, so Run has to come first.
  std::string ReceiveAll(int port) {
    std::string bytes;
    while (UartReceiveWaiting(driver, port))
      bytes += static_cast<char>(UartReceive(driver, machine, port));
    return bytes;
  }
  // Opens the divisor latch, joins its two bytes and puts the line control value back, since data
  // and IER stay hidden until then. For 300 baud the bytes are 80h and 01h, giving 180h = 384.
  uint16_t Divisor() {
    uint8_t lineControl = machine.In(kLcr);
    machine.Out(kLcr, lineControl | pc::uart::kDivisorLatchAccess);
    uint16_t divisor = static_cast<uint16_t>(machine.In(kCom1) | machine.In(kIer) << 8);
    machine.Out(kLcr, lineControl);
    return divisor;
  }
  void SetMaskBit(uint16_t maskPort, int line, bool masked) {
    uint8_t mask = machine.In(maskPort);
    machine.Out(maskPort, masked ? mask | 1 << line : mask & ~(1 << line));
  }
  // The command port answers with the in-service register only after this command has selected it.
  // IRQ 4 in service shows as 10h.
  uint8_t InService(uint16_t command) {
    machine.Out(command, pc::pic::kReadInService);
    return machine.In(command);
  }
  UartDriverPort& Com1() { return driver.ports[0]; }

  // Declared before the machine, which is constructed from it.
  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  UartDriver driver;
  testing_support::ScriptedLine caller;
};

TEST_F(UartDriverTest, BytesFlowBothWaysInOrder) {
  OpenCom1(2048, 4);  // a small transmit ring: Transmit waits for room
  const std::string typed = "the caller types a line\r";
  const std::string sent = "and the door answers with a longer line of its own\r\n";
  caller.Type(typed);
  // 52 bytes pass through a ring of 4, so this loop ends only if the handler empties the ring
  // while Transmit waits.
  for (char c : sent) UartTransmit(driver, machine, 1, static_cast<uint8_t>(c));
  UartDrain(driver, machine, 1);
  Run();
  EXPECT_EQ(caller.sent, sent);
  EXPECT_EQ(ReceiveAll(1), typed);
  EXPECT_EQ(UartReceive(driver, machine, 1), 0);  // nothing waiting
}

// Blocks longer and shorter than the ring, each put in at whatever point the ring has
// reached, go out whole and in order, as byte by byte.
TEST_F(UartDriverTest, BlocksGoOutInOrderThroughASmallRing) {
  OpenCom1(2048, 5);
  std::string sent;
  for (int length = 1; length <= 12; ++length) {
    std::string block;
    for (int i = 0; i < length; ++i) block += static_cast<char>('a' + (length + i) % 26);
    UartTransmitBlock(driver, machine, 1, block);
    sent += block;
  }
  UartDrain(driver, machine, 1);
  Run();
  EXPECT_EQ(caller.sent, sent);
}

TEST_F(UartDriverTest, LineTestsReadTheUartOpenOrNot) {
  EXPECT_TRUE(UartCarrierDetect(driver, machine, 1));
  EXPECT_FALSE(UartCtsOff(driver, machine, 1));
  EXPECT_FALSE(UartHoldingRegisterBusy(driver, machine, 1));
  // No Run follows, so the changed answers must come from the modem status at the time of the
  // call.
  caller.carrier = false;
  caller.clearToSend = false;
  EXPECT_FALSE(UartCarrierDetect(driver, machine, 1));
  EXPECT_TRUE(UartCtsOff(driver, machine, 1));
  // Ports outside 1 to 4 answer false to all three questions, so a missing port does not look like
  // one with CTS off.
  for (int port : {0, 5}) {
    EXPECT_FALSE(UartCarrierDetect(driver, machine, port));
    EXPECT_FALSE(UartCtsOff(driver, machine, port));
    EXPECT_FALSE(UartHoldingRegisterBusy(driver, machine, port));
  }
}

TEST_F(UartDriverTest, HoldingRegisterBusyUntilTheUartMovesTheByteOn) {
  OpenCom1();
  machine.Out(kCom1, 'a');
  machine.Out(kCom1, 'b');  // 'a' moved on to the shift register, 'b' waits
  EXPECT_TRUE(UartHoldingRegisterBusy(driver, machine, 1));
  EXPECT_FALSE(UartHoldingRegisterBusy(driver, machine, 1));
}

// A clear mask bit opens a line. IRQ 4 has vector 08h + 4 = 0Ch and opens master bit 4, giving
// EFh. IRQ 10 has vector 70h + 2 = 72h and opens slave bit 2, giving FBh, along with the cascade,
// which is bit 2 of the master.
struct HookCase {
  uint8_t irq, vector;
  uint8_t masterOpen, slaveOpen;  // masks while the port is open
  uint8_t masterClosed, slaveClosed;
};

class UartHookTest : public UartDriverTest, public testing::WithParamInterface<HookCase> {};

TEST_P(UartHookTest, OpenAndCloseHookAndRestoreIerMaskAndVector) {
  const HookCase& c = GetParam();
  PortTable table;
  table.irq[0] = c.irq;
  UartSetPortTable(driver, table);
  int earlierHandlerRuns = 0;
  machine.SetVector(c.vector, [&] { ++earlierHandlerRuns; });
  machine.Out(kIer, 0x05);

  ASSERT_TRUE(UartOpen(driver, machine, 1, 2048, 2048));
  // Received data (01h), line status (04h) and modem status (08h) are on; the transmit interrupt
  // (02h) stays off while nothing is queued.
  EXPECT_EQ(machine.In(kIer), 0x0D);
  // DTR, RTS and OUT2 (01h + 02h + 08h); on a PC, OUT2 lets the UART's interrupt through to the
  // controller.
  EXPECT_EQ(machine.In(kMcr), 0x0B);
  EXPECT_EQ(machine.In(kMasterMask), c.masterOpen);
  EXPECT_EQ(machine.In(kSlaveMask), c.slaveOpen);
  machine.GetVector(c.vector)();  // the driver's handler now
  EXPECT_EQ(earlierHandlerRuns, 0);
  EXPECT_EQ(Com1().receiveRing.size(), 2048u);

  UartClose(driver, machine, 1);
  EXPECT_EQ(machine.In(kIer), 0x05);
  EXPECT_EQ(machine.In(kMcr), 0x0B);  // DTR and RTS stay on
  EXPECT_EQ(machine.In(kMasterMask), c.masterClosed);
  EXPECT_EQ(machine.In(kSlaveMask), c.slaveClosed);
  machine.GetVector(c.vector)();
  EXPECT_EQ(earlierHandlerRuns, 1);
  EXPECT_TRUE(Com1().receiveRing.empty());
  EXPECT_FALSE(Com1().open);
}

// Above 8 the master's cascade line is opened too, and stays open after the close.
INSTANTIATE_TEST_SUITE_P(Irqs, UartHookTest,
                         testing::Values(HookCase{4, 0x0C, 0xEF, 0xFF, 0xFF, 0xFF},
                                         HookCase{10, 0x72, 0xFB, 0xFB, 0xFB, 0xFF}));

TEST_F(UartDriverTest, OpenRefusesBadPortsAndOtherOperationsLeaveThemAlone) {
  EXPECT_FALSE(UartOpen(driver, machine, 0, 2048, 2048));
  EXPECT_FALSE(UartOpen(driver, machine, 5, 2048, 2048));
  EXPECT_FALSE(UartOpen(driver, machine, 2, 2048, 2048));  // no UART answers at 2F8h
  // Tried before port 1 is opened, as an open port would be refused whatever the ring size.
  EXPECT_FALSE(UartOpen(driver, machine, 1, 0, 2048));
  ASSERT_TRUE(UartOpen(driver, machine, 1, 2048, 2048));
  EXPECT_FALSE(UartOpen(driver, machine, 1, 2048, 2048));

  // A port that is not open takes nothing and gives nothing.
  UartTransmit(driver, machine, 3, 'x');
  EXPECT_EQ(UartReceive(driver, machine, 3), 0);
  EXPECT_FALSE(UartReceiveWaiting(driver, 3));
  UartSetLine(driver, machine, 3, 2400, 8, 'N', 1);
  UartDrain(driver, machine, 3);
  UartPurge(driver, machine, 3, 'B');
  UartClose(driver, machine, 7);
  EXPECT_FALSE(driver.ports[2].open);
  EXPECT_TRUE(Com1().open);
}

// The divisor is 115200 / rate, rounded and kept within 1 to 384. 76800 gives 1.5, so 2, and the
// line really runs at 57600; 150000 gives 0.77, so 1. 110 would need 1047 and gets 384, as does 0,
// which cannot be divided by.
TEST_F(UartDriverTest, DivisorRoundsAndClampsTheRate) {
  ASSERT_TRUE(UartOpen(driver, machine, 1, 2048, 2048));
  struct Case {
    uint32_t rate;
    uint16_t divisor;
  };
  for (Case c : {Case{0, 384}, Case{110, 384}, Case{300, 384}, Case{1200, 96}, Case{2400, 48},
                 Case{9600, 12}, Case{19200, 6}, Case{38400, 3}, Case{57600, 2}, Case{76800, 2},
                 Case{115200, 1}, Case{150000, 1}}) {
    UartSetLine(driver, machine, 1, c.rate, 8, 'N', 1);
    EXPECT_EQ(Divisor(), c.divisor) << c.rate;
    EXPECT_EQ(caller.rate, 115200u / c.divisor) << c.rate;
  }
}

// Bits 0-1 hold data bits less 5, bit 2 the second stop bit, bits 3-5 the parity. 7E1 is 02h + 18h
// = 1Ah. Values out of range fall back one by one: 9X3 becomes 8N1 (03h), while 4E1 keeps its
// parity as 8E1 (1Bh).
TEST_F(UartDriverTest, LineControlValues) {
  ASSERT_TRUE(UartOpen(driver, machine, 1, 2048, 2048));
  struct Case {
    int dataBits;
    char parity;
    int stopBits;
    uint8_t lineControl;
  };
  for (Case c :
       {Case{8, 'N', 1, 0x03}, Case{7, 'e', 1, 0x1A}, Case{8, 'O', 2, 0x0F}, Case{5, 'm', 1, 0x28},
        Case{6, 'S', 2, 0x3D}, Case{9, 'X', 3, 0x03}, Case{4, 'E', 1, 0x1B}}) {
    UartSetLine(driver, machine, 1, 2400, c.dataBits, c.parity, c.stopBits);
    EXPECT_EQ(machine.In(kLcr), c.lineControl) << c.dataBits << c.parity << c.stopBits;
  }
}

TEST_F(UartDriverTest, SetLineEmptiesBothRingsAndEndsAnInterruptInService) {
  OpenCom1();
  caller.Type("old");
  Run();
  ASSERT_TRUE(UartReceiveWaiting(driver, 1));
  // An interrupt left in service would block IRQ 4 and the lower priorities until it is ended.
  machine.pic().Acknowledge(4);  // as if a handler had been cut short
  UartSetLine(driver, machine, 1, 2400, 8, 'N', 1);
  EXPECT_FALSE(UartReceiveWaiting(driver, 1));
  // Transmit empty is set, while receive full and receive dropped are clear.
  EXPECT_EQ(Com1().status, 0x05);
  EXPECT_EQ(machine.In(kMcr), 0x0B);
  EXPECT_EQ(InService(pc::pic::kMasterCommand), 0x00);
}

// The ring of 4 keeps "abcd", and "ef" is lost. Reading 'a' clears the full and dropped flags
// together and makes room for the later 'g'.
TEST_F(UartDriverTest, FullReceiveRingDropsBytesUntilOneIsRead) {
  OpenCom1(4);
  caller.Type("abcdef");
  Run();
  // The handler goes on reading the UART when the ring is full, so the line does not stall.
  EXPECT_TRUE(caller.incoming.empty());
  EXPECT_TRUE(UartReceiveWaiting(driver, 1));
  EXPECT_EQ(Com1().status & (kReceiveFull | kReceiveDropped), kReceiveFull | kReceiveDropped);
  EXPECT_EQ(UartReceive(driver, machine, 1), 'a');
  EXPECT_EQ(Com1().status & (kReceiveFull | kReceiveDropped), 0);
  caller.Type("g");
  Run();
  EXPECT_EQ(ReceiveAll(1), "bcdg");
}

TEST_F(UartDriverTest, TwoPortsOnOneIrqShareTheHandler) {
  testing_support::ScriptedLine com3;
  machine.AttachLine(3, &com3);
  int earlierHandlerRuns = 0;
  machine.SetVector(pc::IrqVector(4), [&] { ++earlierHandlerRuns; });
  OpenCom1();
  ASSERT_TRUE(UartOpen(driver, machine, 3, 2048, 2048));
  UartSetLine(driver, machine, 3, 9600, 8, 'N', 1);

  caller.Type("one");
  com3.Type("three");
  Run();
  EXPECT_EQ(ReceiveAll(1), "one");
  EXPECT_EQ(ReceiveAll(3), "three");

  // COM3 still needs IRQ 4, so closing COM1 must leave both the mask bit open and the handler in
  // place.
  UartClose(driver, machine, 1);
  EXPECT_EQ(machine.In(kMasterMask) & 0x10, 0);
  com3.Type("still");
  Run();
  EXPECT_EQ(ReceiveAll(3), "still");
  EXPECT_EQ(earlierHandlerRuns, 0);

  UartClose(driver, machine, 3);  // the vector found before the first open comes back
  EXPECT_EQ(machine.In(kMasterMask) & 0x10, 0x10);
  machine.GetVector(pc::IrqVector(4))();
  EXPECT_EQ(earlierHandlerRuns, 1);
}

TEST_F(UartDriverTest, PurgedOutputIsNeverSentAndTheTransmitInterruptGoesOff) {
  OpenCom1();
  SetMaskBit(kMasterMask, 4, true);  // hold the handler off while bytes are queued
  for (char c : std::string("abc")) UartTransmit(driver, machine, 1, static_cast<uint8_t>(c));
  ASSERT_EQ(Com1().status & kTransmitEmpty, 0);
  UartPurge(driver, machine, 1, 'o');
  EXPECT_EQ(Com1().status & kTransmitEmpty, kTransmitEmpty);
  // Purging empties the ring but leaves the transmit interrupt enabled; the handler turns it off
  // when it next finds nothing to send.
  EXPECT_EQ(machine.In(kIer) & pc::uart::kHoldingEmptyInterrupt, pc::uart::kHoldingEmptyInterrupt);
  SetMaskBit(kMasterMask, 4, false);
  caller.Type("k");  // its interrupt raises the transmit interrupt again
  Run();
  EXPECT_EQ(caller.sent, "");
  EXPECT_EQ(machine.In(kIer), 0x0D);
  EXPECT_EQ(ReceiveAll(1), "k");
}

TEST_F(UartDriverTest, DrainReturnsOnceTheHandlerHandedOverTheLastByte) {
  OpenCom1();
  SetMaskBit(kMasterMask, 4, true);
  for (char c : std::string("xyz")) UartTransmit(driver, machine, 1, static_cast<uint8_t>(c));
  SetMaskBit(kMasterMask, 4, false);
  ASSERT_EQ(Com1().status & kTransmitEmpty, 0);  // 'y' and 'z' still queued
  // Drain waits for the ring, not the line: the last byte may still be in the UART, hence the Run
  // before caller.sent is checked.
  UartDrain(driver, machine, 1);
  EXPECT_EQ(Com1().status & kTransmitEmpty, kTransmitEmpty);
  EXPECT_EQ(machine.In(kIer) & pc::uart::kHoldingEmptyInterrupt, 0);
  Run();
  EXPECT_EQ(caller.sent, "xyz");
}

// An earlier program left the 16550's FIFO on: IIR values carry bits 6-7, and waiting
// data may be reported as a receive time-out (0Ch).
TEST_F(UartDriverTest, FifoStyleIdentificationIsServedWithoutSpinning) {
  for (uint8_t fifoControl : {0x01, 0xC1}) {
    SCOPED_TRACE(static_cast<int>(fifoControl));
    // Offset 2 is FIFO control when written. 01h only enables the FIFO; C1h also sets the trigger
    // to 14 bytes, so the two bytes of "hi" stay below it and are announced by the time-out.
    machine.Out(kCom1 + 2, fifoControl);
    OpenCom1();
    caller.Type("hi");
    for (char c : std::string("ok")) UartTransmit(driver, machine, 1, static_cast<uint8_t>(c));
    UartDrain(driver, machine, 1);
    Run();
    EXPECT_EQ(ReceiveAll(1), "hi");
    EXPECT_EQ(caller.TakeSent(), "ok");
    // The next pass opens COM1 again, which is refused while it is open.
    UartClose(driver, machine, 1);
  }
}

TEST_F(UartDriverTest, LineStatusInterruptIsClearedAndTheBreakByteReceived) {
  OpenCom1();
  machine.uart(1).ReceiveBreak();
  Run();
  // Reading line status clears the break bit, so 0 here means the handler has read it.
  EXPECT_EQ(machine.In(kLsr) & pc::uart::kBreak, 0);
  ASSERT_TRUE(UartReceiveWaiting(driver, 1));
  // A break arrives as a zero byte, and an empty ring also reads as 0; only UartReceiveWaiting
  // tells them apart.
  EXPECT_EQ(UartReceive(driver, machine, 1), 0);
  EXPECT_FALSE(UartReceiveWaiting(driver, 1));
}

TEST_F(UartDriverTest, ModemStatusInterruptIsTakenWhenTheCarrierGoes) {
  OpenCom1();
  caller.carrier = false;
  Run();
  // CTS (10h) and DSR (20h) remain; carrier (80h) is gone, and its change bit (08h) was cleared by
  // the handler's read.
  EXPECT_EQ(machine.In(kMsr), 0x30);  // the handler already read the change
  EXPECT_FALSE(UartCarrierDetect(driver, machine, 1));
}

// The handler of an IRQ on the slave ends the interrupt at both controllers.
TEST_F(UartDriverTest, HandlerOnTheSlaveEndsTheInterruptAtBoth) {
  PortTable table;
  table.irq[0] = 10;
  UartSetPortTable(driver, table);
  OpenCom1();
  caller.Type("w");  // COM1's own wire, IRQ 4, stays masked
  Run();
  // The byte is still in the UART, so its later arrival must be the work of the handler on IRQ 10.
  ASSERT_FALSE(UartReceiveWaiting(driver, 1));
  machine.pic().SetInput(10, true);
  Run(1);
  EXPECT_EQ(ReceiveAll(1), "w");  // the driver's handler served COM1
  EXPECT_EQ(InService(pc::pic::kMasterCommand), 0x00);
  EXPECT_EQ(InService(pc::pic::kSlaveCommand), 0x00);
}

}  // namespace
}  // namespace door
