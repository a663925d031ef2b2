#include "platform/pc/fossil_driver.h"

#include <gtest/gtest.h>

#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_line.h"

namespace {

using namespace pc::fossil;

class FossilDriverTest : public ::testing::Test {
 protected:
  FossilDriverTest() { machine.AttachLine(1, &line); }

  // One INT 14h call for COM1 (DX = 0) unless `port` says otherwise.
  pc::Registers Call(uint8_t function, uint8_t al = 0, uint16_t port = 0) {
    pc::Registers r;
    r.ax = static_cast<uint16_t>((function << 8) | al);
    r.dx = port;
    machine.Interrupt(pc::kSerialInterrupt, r);
    return r;
  }
  // Function 1Bh into a buffer of `size` bytes.
  pc::FarPointer Info(uint16_t size) {
    pc::FarPointer at = machine.memory().Allocate(32);
    pc::Registers r;
    r.ax = kDriverInfo << 8;
    r.cx = size;
    r.es = at.segment;
    r.di = at.offset;
    machine.Interrupt(pc::kSerialInterrupt, r);
    infoBytes = r.ax;
    return at;
  }
  uint8_t InfoByte(pc::FarPointer info, uint16_t at) {
    return machine.memory().Read(pc::Advance(info, at));
  }

  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  testing_support::ScriptedLine line;
  uint16_t infoBytes = 0;
};

TEST_F(FossilDriverTest, InitialiseAnswers1954hOnlyForAPortWithALine) {
  EXPECT_EQ(Call(kInitialise).ax, kInitialised);
  EXPECT_NE(Call(kInitialise, 0, 1).ax, kInitialised);  // COM2: nothing attached
  EXPECT_NE(Call(kInitialise, 0, 4).ax, kInitialised);  // no fifth port
}

TEST_F(FossilDriverTest, RateCodeSetsTheLineRate) {
  constexpr uint32_t kRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
  for (uint8_t code = 0; code < 8; ++code) {
    Call(kSetRate, static_cast<uint8_t>((code << kRateCodeShift) | kEightNoneOne));
    EXPECT_EQ(line.rate, kRates[code]) << int{code};
  }
}

TEST_F(FossilDriverTest, SendsReceivesAndReportsTheLine) {
  EXPECT_EQ(Call(kStatus).ax & (kDataReady | kCarrierDetect), kCarrierDetect);  // nothing waiting
  Call(kTransmit, 'A');
  EXPECT_EQ(line.sent, "A");

  line.Type("z");
  EXPECT_EQ(Call(kStatus).ax & kDataReady, kDataReady);
  EXPECT_EQ(Call(kReceive).ax, 'z');

  line.carrier = false;
  EXPECT_EQ(Call(kStatus).ax & kCarrierDetect, 0);
  EXPECT_EQ(Call(kReceive).ax, 0);  // waits for nothing once the caller is gone
}

// A screen costs a transmit and a status call a byte; only the status call asks the line.
TEST_F(FossilDriverTest, TransmitAnswersWithWhatTheLastStatusCallFound) {
  line.Type("z");
  uint16_t polled = Call(kStatus).ax;
  constexpr uint16_t kInputAndCarrier = kDataReady | kCarrierDetect;
  ASSERT_EQ(polled & kInputAndCarrier, kInputAndCarrier);
  line.carrier = false;
  uint16_t sent = Call(kTransmit, 'A').ax;
  EXPECT_EQ(sent & kInputAndCarrier, kInputAndCarrier);
  EXPECT_EQ(sent & kTransmitEmpty, 0);  // but the queue is its own: 'A' waits in it
  EXPECT_EQ(Call(kStatus).ax & kInputAndCarrier, kDataReady);
  EXPECT_EQ(Call(kTransmit, 'B').ax & kInputAndCarrier, kDataReady);
}

TEST_F(FossilDriverTest, QueuedOutputGoesOutOnceTheProgramPollsForInput) {
  Call(kTransmit, 'a');
  Call(kStatus);  // a status call between sends, as a screen is shown: no flush yet
  Call(kTransmit, 'b');
  Call(kStatus);
  EXPECT_EQ(line.flushes, 0);
  Call(kStatus);  // polling twice in a row: the program waits for the caller
  EXPECT_EQ(line.flushes, 1);
  EXPECT_EQ(line.unflushed, 0u);
}

// A real port goes on sending while the program waits: what was queued before a timed
// wait reaches the caller at its start, not after it.
TEST_F(FossilDriverTest, QueuedOutputGoesOutWhenTheProgramWaitsATime) {
  Call(kTransmit, 'a');
  machine.DelayMs(222);
  EXPECT_EQ(line.flushes, 1);
  EXPECT_EQ(line.unflushed, 0u);
}

TEST_F(FossilDriverTest, PurgesOutputAndInput) {
  Call(kPurgeOutput);
  EXPECT_EQ(line.purges, 1);
  line.Type("typed ahead");
  Call(kPurgeInput);
  EXPECT_FALSE(line.ReceiveReady());
}

TEST_F(FossilDriverTest, InfoRecordDescribesTheDriver) {
  machine.fossil().SetIdentification("Test FOSSIL");
  Call(kSetRate, 0xA3);  // 2400 bits per second
  pc::FarPointer info = Info(19);
  pc::Memory& memory = machine.memory();
  EXPECT_EQ(infoBytes, 19);
  EXPECT_EQ(memory.ReadWord(info), 19);
  EXPECT_EQ(InfoByte(info, 2), 5);  // FOSSIL revision 5 functions
  EXPECT_EQ(InfoByte(info, 3), pc::FossilDriver::kRevision);
  EXPECT_EQ(memory.ReadText(memory.ReadFarPointer(pc::Advance(info, kInfoIdentificationAt)), 100),
            std::string("Test FOSSIL\0", 12));
  EXPECT_EQ(memory.ReadWord(pc::Advance(info, 8)), memory.ReadWord(pc::Advance(info, 10)));
  EXPECT_EQ(memory.ReadWord(pc::Advance(info, 12)), memory.ReadWord(pc::Advance(info, 14)));
  EXPECT_GT(memory.ReadWord(pc::Advance(info, 8)), 0);
  EXPECT_EQ(InfoByte(info, 16), 80);
  EXPECT_EQ(InfoByte(info, 17), 25);
  EXPECT_EQ(InfoByte(info, 18), 0xA3);
}

TEST_F(FossilDriverTest, InfoRecordIsCutToTheCallersBuffer) {
  pc::FarPointer info = Info(4);
  EXPECT_EQ(infoBytes, 4);
  EXPECT_EQ(machine.memory().ReadWord(info), 19);
  for (uint16_t at = 4; at < 19; ++at) EXPECT_EQ(InfoByte(info, at), 0) << at;
}

TEST_F(FossilDriverTest, IdentificationIsCutTo255Bytes) {
  machine.fossil().SetIdentification(std::string(300, 'F'));
  pc::FarPointer info = Info(19);
  pc::Memory& memory = machine.memory();
  std::string text =
      memory.ReadText(memory.ReadFarPointer(pc::Advance(info, kInfoIdentificationAt)), 400);
  EXPECT_EQ(text, std::string(255, 'F') + '\0');
}

}  // namespace
