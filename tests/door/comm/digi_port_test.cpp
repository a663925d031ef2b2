/*
 * Checks the text that selecting the Digi back-end returns, built from what the simulated driver
 * answers about its name, version and board. Each test sets those answers on the machine first and
 * then calls SelectBackEnd.
 */
#include "door/comm/digi_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/door/comm/serial_calls.h"
#include "tests/support/test_door.h"

namespace {

using door::kDigiPort;
using testing_support::CallsOf;
using testing_support::TestDoor;
using testing_support::UseBackEnd;

// Board types 1 to 5 are shown by name, any other tried here as its decimal number. The last
// version part follows with no blank between: type 1 ends in "COM/Xi17", type 200 in "20017".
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
    UseBackEnd(t, kDigiPort);
    t.machine.digi().SetVersion(pc::DigiDriver::Version{312, 17});
    t.machine.digi().SetBoardType(c.boardType);
    // The name keeps its terminating zero.
    EXPECT_EQ(door::SelectBackEnd(t.door, kDigiPort),
              std::string("QDIGI\0 Version[312] : ", 22) + c.shown + "17");
    EXPECT_EQ(t.door.port.backEnd, &kDigiPort);
    EXPECT_EQ(CallsOf(t),
              (std::vector<std::string>{"AX=06FF DX=0000", "AX=0601 DX=0000", "AX=0602 DX=0000"}));
  }
}

TEST(DigiDescriptionTest, UnansweredQuestionsLeaveTheNameAndOneBlank) {
  TestDoor t;
  UseBackEnd(t, kDigiPort);
  t.machine.digi().SetVersion(std::nullopt);
  t.machine.digi().SetBoardType(std::nullopt);
  t.machine.digi().SetName("LONGDIGINAME");  // only 8 bytes are taken
  EXPECT_EQ(door::SelectBackEnd(t.door, kDigiPort), "LONGDIGI ");

  // Five letters, the zero and the blank make 7 bytes; the 8-byte name above had no room for a
  // zero.
  t.machine.digi().SetName("QDIGI");
  EXPECT_EQ(door::SelectBackEnd(t.door, kDigiPort), std::string("QDIGI\0 ", 7));
}

}  // namespace
