#include "door/session/local_logon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/config/maintenance_logon.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::TestDoor;

const std::string kBlankRow(80, ' ');

// As session start-up leaves the console: the door window of rows 1 to 24, cleared.
void PrepareConsole(TestDoor& t) {
  t.console().SetWindow(1, 1, 80, 24);
  t.console().ClearWindow();
}

TEST(LocalLogonTest, DrawsTheBoxAndPromptAndAnEmptyAnswerMeansTheSysop) {
  TestDoor t;
  t.ConnectCaller();
  t.door.config.control.sysopFirstName = "Orvan";
  t.door.config.control.sysopLastName = "Telmik";
  t.door.config.caller.graphicsLevel = door::kPlainGraphics;
  t.door.config.caller.minutesAllowed = 0;
  t.door.config.caller.securityLevel = 10;
  PrepareConsole(t);
  t.TypeLocal("\r");

  door::LocalLogon(t.door);

  EXPECT_EQ(t.ScreenText(1), kBlankRow);
  // Single-line box characters of code page 437: ┌─┐ │ │ └─┘.
  EXPECT_EQ(t.ScreenText(2, 1, 33), "\xDA" + std::string(31, '\xC4') + "\xBF");
  EXPECT_EQ(t.ScreenText(3, 1, 33), "\xB3          Local Logon          \xB3");
  EXPECT_EQ(t.ScreenText(4, 1, 33), "\xC0" + std::string(31, '\xC4') + "\xD9");
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(t.ScreenText(row, 34, 80), std::string(47, ' '));
  EXPECT_EQ(t.ScreenText(5), kBlankRow);
  // The sysop names as the control file wrote them.
  EXPECT_EQ(t.ScreenText(6, 1, 64),
            "Please enter your name below (or leave blank for Orvan Telmik): ");
  EXPECT_EQ(t.ScreenText(7, 1, 2), "> ");
  EXPECT_EQ(t.ScreenText(8), kBlankRow);  // no second prompt
  EXPECT_EQ(t.console().CursorRow(), 8);

  const door::SessionConfig& session = t.door.config;
  EXPECT_EQ(session.caller.userFirstName, "ORVAN");
  EXPECT_EQ(session.caller.userLastName, "TELMIK");
  EXPECT_TRUE(session.caller.localOnly);
  EXPECT_EQ(session.caller.graphicsLevel, 3);
  EXPECT_EQ(session.caller.minutesAllowed, 120);
  EXPECT_EQ(session.caller.securityLevel, 255);
  EXPECT_EQ(session.caller.baudRate, 0u);
  EXPECT_EQ(t.TakeSent(), "");  // the log-on is the sysop's alone
}

TEST(LocalLogonTest, SplitsTheAnswerAndAsksOnceForAMissingLastName) {
  struct Case {
    std::string answer;
    bool asksLastName;
    std::string lastNameAnswer;
    std::string first, last;
  };
  const Case cases[] = {
      {"bob smith", false, "", "BOB", "SMITH"},
      {"ann marie lee", false, "", "ANN", "MARIELEE"},
      {"bob  smith", false, "", "BOB", "SMITH"},
      // The first blank already switches to the last name.
      {"   bob", false, "", "", "BOB"},
      {"bob", true, "van dyke", "BOB", "VAN DYKE"},
      {"bob", true, "", "BOB", ""},
      {"bob ", true, "  lee ", "BOB", "  LEE "},
      {"   ", true, "x", "", "X"},
      // Only a-z change case; other bytes stay as typed.
      {"jo-ann o'neil", false, "", "JO-ANN", "O'NEIL"},
      {"\xC0\xEEwu chen", false, "", "\xC0\xEEWU", "CHEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer '" + c.answer + "'");
    TestDoor t;
    PrepareConsole(t);
    // Only the keys the log-on should read: a question too many waits and fails.
    t.TypeLocal(c.answer + "\r");
    if (c.asksLastName) t.TypeLocal(c.lastNameAnswer + "\r");

    door::LocalLogon(t.door);

    EXPECT_EQ(t.door.config.caller.userFirstName, c.first);
    EXPECT_EQ(t.door.config.caller.userLastName, c.last);
    EXPECT_FALSE(t.console().KeyPressed());
    EXPECT_EQ(t.ScreenText(7, 1, 1 + c.answer.size()), ">" + c.answer);
    if (c.asksLastName) {
      EXPECT_EQ(t.ScreenText(8, 1, 29), "Please enter your last name: ");
      EXPECT_EQ(t.ScreenText(9, 1, 1 + c.lastNameAnswer.size()), ">" + c.lastNameAnswer);
    } else {
      EXPECT_EQ(t.ScreenText(8), kBlankRow);
    }
  }
}

// The sysop's answer is edited as a caller's line is: Backspace takes a Chinese character
// whole, Enter is one whatever the terminal sends, cursor keys are no text.
TEST(LocalLogonTest, TheAnswerIsEditedAsALineIs) {
  const std::string kOuYangXiu = "\xc5\xb7\xd1\xf4\xd0\xde";  // 欧阳修
  const std::string kXiu = "\xd0\xde";                        // 修
  const struct {
    const char* what;
    std::string typed;
    std::string first, last, shown;  // the names, and the answer on the screen
  } cases[] = {
      {"Backspace over a Chinese character", kOuYangXiu + "\b" + kXiu + " x\r", kOuYangXiu, "X",
       kOuYangXiu + " x"},
      {"CR LF ends an answer once", "bob\r\nlee\r", "BOB", "LEE", "bob"},
      {"a lone LF ends an answer", "bob\nlee\n", "BOB", "LEE", "bob"},
      {"an ESC sequence is no text", "b\x1b[Dob lee\r", "BOB", "LEE", "bob lee"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    PrepareConsole(t);
    t.console().PushKey(host::KeyStroke{0, 75});  // cursor left from the keypad: no text
    t.TypeLocal(c.typed);

    door::LocalLogon(t.door);

    EXPECT_EQ(t.door.config.caller.userFirstName, c.first);
    EXPECT_EQ(t.door.config.caller.userLastName, c.last);
    EXPECT_FALSE(t.console().KeyPressed());
    EXPECT_EQ(t.ScreenText(7, 1, 3 + static_cast<int>(c.shown.size())), ">" + c.shown + "  ");
  }
}

TEST(LocalLogonTest, NodeNumberComesFromAPositiveFirstParameter) {
  struct Case {
    std::vector<std::string> parameters;
    uint8_t node;
  };
  // The node already set (as by /N4) stays unless the first parameter is a positive number.
  const Case cases[] = {
      {{}, 4},     {{"3"}, 3},  {{"3", "/N9"}, 3}, {{"/N4", "3"}, 4}, {{"/L"}, 4},  {{"0"}, 4},
      {{"-2"}, 4}, {{"3 "}, 4}, {{"$A"}, 10},      {{" 12"}, 12},     {{"259"}, 3},  // the low 8
                                                                                     // bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.empty() ? "no parameters" : "first '" + c.parameters[0] + "'");
    TestDoor t;
    t.door.config.switches.nodeNumber = 4;
    t.machine.SetParameters(c.parameters);
    t.TypeLocal("\r");

    door::LocalLogon(t.door);

    EXPECT_EQ(t.door.config.switches.nodeNumber, c.node);
  }
}

TEST(MaintenanceLogonTest, MakesTheMaintenanceCallerWithoutOutputOrInput) {
  TestDoor t;
  t.ConnectCaller();
  t.door.config.caller.graphicsLevel = door::kPlainGraphics;
  t.door.config.caller.securityLevel = 17;
  t.door.config.switches.nodeNumber = 2;
  t.machine.SetParameters({"3"});
  PrepareConsole(t);
  t.TypeLocal("x");

  door::MaintenanceLogon(t.door.config);

  const door::SessionConfig& session = t.door.config;
  EXPECT_TRUE(session.caller.localOnly);
  EXPECT_EQ(session.caller.userFirstName, "SYSTEM");
  EXPECT_EQ(session.caller.userLastName, "MAINTENANCE");
  EXPECT_EQ(session.caller.minutesAllowed, 120);
  EXPECT_EQ(session.caller.graphicsLevel, 3);
  EXPECT_EQ(session.caller.securityLevel, 17);
  EXPECT_EQ(session.switches.nodeNumber, 2);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(t.ScreenText(row), kBlankRow) << "row " << row;
  EXPECT_EQ(t.console().CursorColumn(), 1);
  EXPECT_EQ(t.console().CursorRow(), 1);
  EXPECT_EQ(t.console().ReadKey(), 'x');  // the typed key is still waiting
  EXPECT_EQ(t.TakeSent(), "");
}

}  // namespace
