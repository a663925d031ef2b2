#include "door/comm/fossil_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/state/port_back_end_states.h"
#include "platform/pc/io_map.h"
#include "tests/door/comm/serial_calls.h"
#include "tests/support/test_door.h"

namespace {

using door::kFossilPort;
using testing_support::CallsOf;
using testing_support::Show;
using testing_support::TestDoor;
using testing_support::UseBackEnd;
namespace fossil = pc::fossil;

// One requested rate with the AL expected from each table; AH stays 0, the set-rate function.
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
      UseBackEnd(t, kFossilPort);
      t.door.backEnds->fossil.bnu = bnu;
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
  UseBackEnd(t, kFossilPort);
  t.machine.fossil().SetIdentification("Test FOSSIL 1.0");
  EXPECT_EQ(door::SelectBackEnd(t.door, kFossilPort), std::string("Test FOSSIL 1.0\0", 16));
  EXPECT_EQ(t.door.port.backEnd, &kFossilPort);
  ASSERT_TRUE(t.door.backEnds->fossil.info);
  pc::FarPointer info = *t.door.backEnds->fossil.info;
  EXPECT_EQ(CallsOf(t),
            std::vector<std::string>{Show(pc::Registers{
                .ax = fossil::kDriverInfo << 8, .cx = 19, .di = info.offset, .es = info.segment})});

  // At most 62 bytes are taken; the record stays where it was.
  std::string longText(70, 'L');
  t.machine.fossil().SetIdentification(longText);
  EXPECT_EQ(door::SelectBackEnd(t.door, kFossilPort), std::string(62, 'L'));
  EXPECT_EQ(t.door.backEnds->fossil.info->segment, info.segment);
  EXPECT_EQ(t.door.backEnds->fossil.info->offset, info.offset);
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
    UseBackEnd(t, kFossilPort);
    t.machine.fossil().SetIdentification(c.identification);
    door::SelectBackEnd(t.door, kFossilPort);
    EXPECT_EQ(t.door.backEnds->fossil.bnu, c.bnu) << c.identification;
  }

  TestDoor t;
  UseBackEnd(t, kFossilPort);
  t.machine.fossil().SetIdentification("bnu");
  door::SelectBackEnd(t.door, kFossilPort);
  CallsOf(t);
  door::SetLineRate(t.door, 57600);
  EXPECT_EQ(CallsOf(t), std::vector<std::string>{
                            Show(pc::Registers{.ax = 0x0063, .bx = 0x69DC, .cx = 0x69DC})});
}

}  // namespace
