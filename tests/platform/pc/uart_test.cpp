#include "platform/pc/uart.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_line.h"

namespace pc {
namespace {

using namespace uart;

constexpr uint8_t kDtr = kDataTerminalReady;
constexpr uint8_t kDtrAndOut2 = kDataTerminalReady | kOut2;
// LSR with nothing received and nothing left to send.
constexpr uint8_t kAllSent = kHoldingEmpty | kTransmitterEmpty;
constexpr uint16_t kCom1 = kComBase[0];

class UartTest : public testing::Test {
 protected:
  void SetUp() override { uart.Attach(&line); }
  uint8_t In(uint16_t reg) { return uart.In(kCom1 + reg); }
  void Out(uint16_t reg, uint8_t value) { uart.Out(kCom1 + reg, value); }

  testing_support::ScriptedLine line;
  Uart uart{kCom1, kComIrq[0]};
};

TEST(UartAbsentTest, NothingWiredReadsFF) {
  const uint16_t com2 = kComBase[1];
  Uart uart{com2, kComIrq[1]};
  uart.Out(com2 + kModemControl, kDataTerminalReady | kRequestToSend | kOut2);
  uart.Out(com2 + kInterruptEnable, 0x0F);
  for (uint16_t port = com2; port < com2 + kRegisterCount; ++port) EXPECT_EQ(uart.In(port), 0xFF);
  EXPECT_FALSE(uart.InterruptOutput());
}

// Asking a device's modem lines takes it into use (raw mode), so a COM port the program
// never touches, such as the idle serial port of a local session, is never asked.
TEST(UartUntouchedTest, ThePortIsNotAskedUntilTheProgramTouchesTheChip) {
  struct WatchedLine final : testing_support::ScriptedLine {
    bool asked = false;
    bool CarrierDetect() override { return asked = true; }
    bool ClearToSend() override { return asked = true; }
  } line;
  Uart uart{kCom1, kComIrq[0]};
  uart.Attach(&line);
  uart.Tick();
  EXPECT_FALSE(line.asked);
  uart.In(kCom1 + kModemStatus);
  EXPECT_TRUE(line.asked);
}

// One byte moves on per tick: holding register to shift register, then out of the chip.
// What has gone out is handed to the line in blocks.
TEST_F(UartTest, HoldingRegisterBytesReachTheLineInOrder) {
  EXPECT_EQ(In(kLineStatus), kAllSent);
  Out(kData, 'a');
  EXPECT_EQ(In(kLineStatus), 0x00);
  uart.Tick();
  EXPECT_EQ(In(kLineStatus), kHoldingEmpty);  // the shift register still busy
  Out(kData, 'b');
  uart.Tick();
  EXPECT_EQ(line.sent, "");  // collected: the transmitter is still busy with 'b'
  uart.HandOver();
  EXPECT_EQ(line.sent, "a");
  EXPECT_EQ(In(kLineStatus), 0x00);
  uart.Tick();
  uart.Tick();
  EXPECT_EQ(line.sent, "a");  // run dry, it still keeps 'b' until handed over
  uart.HandOver();
  EXPECT_EQ(line.sent, "ab");
  EXPECT_EQ(In(kLineStatus), kAllSent);
}

TEST_F(UartTest, ReceiverFillsAnEmptyBufferOnlyWhileDtrIsOn) {
  line.Type("xy");
  uart.Tick();
  EXPECT_EQ(In(kLineStatus) & kDataReady, 0);
  Out(kModemControl, kDtr);
  uart.Tick();
  uart.Tick();
  EXPECT_EQ(In(kLineStatus), kAllSent | kDataReady);
  EXPECT_EQ(line.incoming.size(), 1u);  // 'y' waits on the line: nothing is overrun
  EXPECT_EQ(In(kData), 'x');
  EXPECT_EQ(In(kLineStatus), kAllSent);
  uart.Tick();
  EXPECT_EQ(In(kData), 'y');
}

TEST_F(UartTest, InterruptIdentificationInPriorityOrder) {
  Out(kModemControl, kDtrAndOut2);
  Out(kInterruptEnable, 0x0F);  // holding register empty: pending at once
  line.carrier = false;
  uart.ReceiveBreak();
  uart.Tick();  // sees the carrier go

  EXPECT_EQ(In(kInterruptId), kLineStatusPending);
  EXPECT_EQ(In(kLineStatus), kBreak | kDataReady | kAllSent);
  EXPECT_EQ(In(kInterruptId), kReceivedDataPending);
  EXPECT_EQ(In(kData), 0x00);
  EXPECT_TRUE(uart.InterruptOutput());
  EXPECT_EQ(In(kInterruptId), kHoldingEmptyPending);  // and reading it cleared it
  EXPECT_EQ(In(kInterruptId), kModemStatusPending);
  EXPECT_EQ(In(kModemStatus), 0x38);  // CTS, DSR, carrier changed
  EXPECT_EQ(In(kInterruptId), kNonePending);
  EXPECT_FALSE(uart.InterruptOutput());
}

TEST_F(UartTest, EnableBitsAndOut2GateTheInterrupt) {
  Out(kModemControl, kDtr);
  line.Type("z");
  uart.Tick();
  EXPECT_EQ(In(kInterruptId), kNonePending);  // nothing enabled
  Out(kInterruptEnable, kReceivedDataInterrupt);
  EXPECT_EQ(In(kInterruptId), kReceivedDataPending);
  EXPECT_FALSE(uart.InterruptOutput());  // OUT2 off: the wire stays low
  Out(kModemControl, kDtrAndOut2);
  EXPECT_TRUE(uart.InterruptOutput());
}

TEST_F(UartTest, HoldingEmptyInterruptComesWithEnablingAndWithEachTransfer) {
  Out(kInterruptEnable, kHoldingEmptyInterrupt);
  EXPECT_EQ(In(kInterruptId), kHoldingEmptyPending);
  EXPECT_EQ(In(kInterruptId), kNonePending);
  Out(kData, 'q');
  EXPECT_EQ(In(kInterruptId), kNonePending);
  uart.Tick();
  EXPECT_EQ(In(kInterruptId), kHoldingEmptyPending);
  Out(kInterruptEnable, 0x00);
  Out(kInterruptEnable, kHoldingEmptyInterrupt);  // switched off and on: raised again
  EXPECT_EQ(In(kInterruptId), kHoldingEmptyPending);
}

TEST_F(UartTest, DivisorLatchSetsTheLineRateWhenClosed) {
  Out(kInterruptEnable, 0x05);
  Out(kLineControl, kDivisorLatchAccess | kWordLengthBits);
  Out(kData, 0x80);
  Out(kInterruptEnable, 0x01);
  EXPECT_EQ(In(kData), 0x80);
  EXPECT_EQ(In(kInterruptEnable), 0x01);
  EXPECT_EQ(line.rate, 0u);  // not while the latch is open
  Out(kLineControl, kWordLengthBits);
  EXPECT_EQ(line.rate, 300u);
  EXPECT_EQ(In(kInterruptEnable), 0x05);
  EXPECT_EQ(In(kLineControl), kWordLengthBits);

  line.rate = 0;
  Out(kLineControl, kDivisorLatchAccess | kWordLengthBits);
  Out(kLineControl, kWordLengthBits);
  EXPECT_EQ(line.rate, 0u);  // the divisor was not written again
}

TEST_F(UartTest, ModemStatusFollowsTheLineWithChangeBits) {
  EXPECT_EQ(In(kModemStatus), 0xB0);  // carrier, DSR, CTS; no changes yet
  line.clearToSend = false;
  EXPECT_EQ(In(kModemStatus), 0xA1);
  EXPECT_EQ(In(kModemStatus), 0xA0);

  Out(kModemControl, kDtr);
  Out(kInterruptEnable, kModemStatusInterrupt);
  line.carrier = false;
  EXPECT_EQ(In(kInterruptId), kNonePending);
  uart.Tick();
  EXPECT_EQ(In(kInterruptId), kModemStatusPending);
  EXPECT_EQ(In(kModemStatus), 0x28);
}

// On a serial device's line MSR tells CTS as it is at every read, also while bytes go
// out, and each byte reaches the line as it leaves the chip: what a modem has taken is
// what its CTS answers for.
TEST(UartOnAModemTest, CtsIsReadAtEveryReadAndEachByteGoesOutAtOnce) {
  testing_support::ScriptedLine modem;
  modem.modemLines = true;
  Uart uart{kCom1, kComIrq[0]};
  uart.Attach(&modem);
  uart.Out(kCom1 + kModemControl, kDtr);
  for (char c : std::string("ab")) {
    uart.Out(kCom1 + kData, static_cast<uint8_t>(c));
    uart.Tick();
    uart.Tick();
  }
  EXPECT_EQ(modem.sent, "ab");
  uart.Out(kCom1 + kData, 'c');
  uart.Tick();  // 'c' is being sent
  modem.clearToSend = false;
  EXPECT_EQ(uart.In(kCom1 + kModemStatus) & kClearToSend, 0);
}

TEST_F(UartTest, BreakOverARbrStillFullSetsOverrun) {
  Out(kModemControl, kDtr);
  line.Type("m");
  uart.Tick();
  uart.ReceiveBreak();
  EXPECT_EQ(In(kLineStatus), kBreak | kOverrun | kDataReady | kAllSent);
  EXPECT_EQ(In(kData), 0x00);
}

// A 16550 whose FIFO an earlier program switched on: IIR carries bits 6-7, and with a
// trigger level above one byte the waiting byte is reported as a receive time-out.
TEST_F(UartTest, FifoLeftOnChangesTheIdentification) {
  struct Case {
    uint8_t fifoControl, received, holdingEmpty, none;
  };
  for (Case c :
       {Case{0x01, 0xC4, 0xC2, 0xC1}, Case{0xC1, 0xCC, 0xC2, 0xC1}, Case{0x00, 0x04, 0x02, 0x01}}) {
    SCOPED_TRACE(static_cast<int>(c.fifoControl));
    Out(kInterruptId, c.fifoControl);
    Out(kModemControl, kDtr);
    Out(kInterruptEnable, 0x03);
    line.Type("q");
    uart.Tick();
    EXPECT_EQ(In(kInterruptId), c.received);
    In(kData);
    EXPECT_EQ(In(kInterruptId), c.holdingEmpty);
    EXPECT_EQ(In(kInterruptId), c.none);
  }
}

// The machine wires COM1-COM4's UARTs to their host lines and moves them on at every
// call.
TEST(UartOnTheBusTest, LineAttachedLaterIsWiredAndMovesWithEachCall) {
  testing_support::ManualClock clock;
  Machine machine{clock, nullptr};
  EXPECT_EQ(machine.In(kCom1 + kLineStatus), 0xFF);
  testing_support::ScriptedLine line;
  machine.AttachLine(1, &line);
  machine.Out(kCom1 + kModemControl, kDtr);
  line.Type("k");
  // Read before this call's moment passes.
  EXPECT_EQ(machine.In(kCom1 + kLineStatus), kAllSent);
  EXPECT_EQ(machine.In(kCom1 + kLineStatus), kAllSent | kDataReady);
  EXPECT_EQ(machine.In(kCom1 + kData), 'k');
  machine.Out(kCom1 + kData, 'r');
  machine.In(kCom1 + kLineStatus);
  machine.FlushLines();
  EXPECT_EQ(line.sent, "r");
  EXPECT_EQ(machine.In(kComBase[1] + kLineStatus), 0xFF);  // COM2: nothing wired
}

}  // namespace
}  // namespace pc
