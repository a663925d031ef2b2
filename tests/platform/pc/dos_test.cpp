/*
 * Checks what a DOS program learns about its environment from INT 15h, 21h, 28h and 2Fh on a
 * pc::Machine, and which of those calls make it wait. Tests set a profile through machine.dos(),
 * send calls through the fixture's Call and compare the registers that come back. One table,
 * kProfiles, holds both the expected answers and the names used in the settings, so a new profile
 * needs a row there. Waits are counted by a manual clock that the machine is built on.
 */
#include "platform/pc/dos.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/settings.h"
#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"

namespace {

using pc::DosProfile;

class DosTest : public testing::Test {
 protected:
  pc::Registers Call(uint8_t interrupt, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Registers r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    machine.Interrupt(interrupt, r);
    return r;
  }

  // Stands before the machine: members are built in the order they are declared, and the machine
  // is built from the clock.
  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
};

struct ProfileCase {
  const char* name;
  DosProfile profile;
  uint16_t version;      // AX after 3000h: minor in AH, major in AL
  uint8_t desqView;      // AL after 2B01h with "DESQ"
  uint16_t windows;      // AX after 1600h
  uint16_t trueVersion;  // BX after 3306h (0: not answered, AL = FFh)
};

// Versions read low byte first: 0x1606 is 6.22, as 16h is 22, and 0x0A14 is 20.10. The nt row
// gives 5.0 to 3000h but 5.50 to 3306h. A windows value of 0x1600 is the call's own AX come back,
// AL = 0.
const ProfileCase kProfiles[] = {
    {"dos6", DosProfile::Dos6, 0x1606, 0xFF, 0x1600, 0x1606},
    {"dos33", DosProfile::Dos33, 0x1E03, 0xFF, 0x1600, 0},
    {"desqview", DosProfile::DesqView, 0x1606, 0x00, 0x1600, 0x1606},
    {"windows3", DosProfile::Windows3, 0x1606, 0xFF, 0x0A03, 0x1606},
    {"nt", DosProfile::WindowsNt, 0x0005, 0xFF, 0x1600, 0x3205},
    {"os2-1", DosProfile::Os2v1, 0x1E0A, 0xFF, 0x1600, 0},
    {"os2-2", DosProfile::Os2v2, 0x0A14, 0xFF, 0x1600, 0x0A14},
};

TEST_F(DosTest, EachProfileAnswersAsItsEnvironment) {
  for (const ProfileCase& c : kProfiles) {
    machine.dos().SetProfile(c.profile);
    EXPECT_EQ(Call(0x21, 0x3000).ax, c.version) << c.name;
    // CX and DX spell the letters: 44h 45h is DE, 53h 51h is SQ. Taken as a date they are invalid,
    // hence FFh from the other profiles.
    EXPECT_EQ(Call(0x21, 0x2B01, 0x4445, 0x5351).al(), c.desqView) << c.name;
    EXPECT_EQ(Call(0x2F, 0x1600).ax, c.windows) << c.name;
    pc::Registers trueVersion = Call(0x21, 0x3306);
    if (c.trueVersion != 0) {
      EXPECT_EQ(trueVersion.bx, c.trueVersion) << c.name;
      // AL still holds the 06h of the call: an answer shows in BX alone.
      EXPECT_EQ(trueVersion.al(), 0x06) << c.name;
    } else {
      EXPECT_EQ(trueVersion.al(), 0xFF) << c.name;
      EXPECT_EQ(trueVersion.bx, 0) << c.name;
    }
  }
}

TEST_F(DosTest, DesqViewGivesItsVersionOnlyToItsOwnCheck) {
  machine.dos().SetProfile(DosProfile::DesqView);
  EXPECT_EQ(Call(0x21, 0x2B01, 0x4445, 0x5351).bx, 0x023C);  // 2.60
  // Any other date is refused: the program never sets the host's date.
  EXPECT_EQ(Call(0x21, 0x2B00, 2026, 0x0C16).al(), 0xFF);
  // One letter off, 50h for 51h, and even this profile refuses.
  EXPECT_EQ(Call(0x21, 0x2B01, 0x4445, 0x5350).al(), 0xFF);
}

TEST_F(DosTest, ProfilesAreNamedAsTheSettingsNameThem) {
  for (const ProfileCase& c : kProfiles) {
    EXPECT_EQ(pc::DosProfileNamed(c.name), c.profile) << c.name;
    host::Settings settings = host::ReadSettings([&](const char* variable) -> const char* {
      return std::string(variable) == "PINBOD_PC" ? c.name : nullptr;
    });
    EXPECT_EQ(pc::DosProfileNamed(settings.pc), c.profile) << c.name;
  }
  // Names match whole and by case: the beginning of "os2-1" is not enough.
  EXPECT_EQ(pc::DosProfileNamed("os2"), std::nullopt);
  EXPECT_EQ(pc::DosProfileNamed("DOS6"), std::nullopt);
  EXPECT_EQ(pc::DosProfileNamed(""), std::nullopt);
  EXPECT_EQ(pc::Dos(machine).profile(), DosProfile::Dos6);
}

TEST_F(DosTest, EveryIdleCallOfEveryProfileWaitsOnceAndTheOthersNever) {
  struct IdleCall {
    uint8_t interrupt;
    uint16_t ax;
    bool waits;
  };
  // INT 15h AX=1000h waits under every profile, also where it is answered as unsupported.
  const IdleCall calls[] = {
      {0x28, 0x0000, true},  {0x2F, 0x1680, true},  {0x15, 0x1000, true},  {0x15, 0x101A, false},
      {0x15, 0x1025, false}, {0x21, 0x3000, false}, {0x2F, 0x1600, false}, {0x21, 0x3306, false},
  };
  for (const ProfileCase& c : kProfiles) {
    machine.dos().SetProfile(c.profile);
    for (const IdleCall& call : calls) {
      // The clock's count runs on through all 56 calls, so only the difference belongs to this
      // one.
      int waitsBefore = clock.waits;
      Call(call.interrupt, call.ax);
      EXPECT_EQ(clock.waits - waitsBefore, call.waits ? 1 : 0)
          << c.name << " INT " << std::hex << int(call.interrupt) << " AX " << call.ax;
    }
  }
}

TEST_F(DosTest, DesqViewCallsAreUnsupportedWithoutDesqView) {
  for (DosProfile profile : {DosProfile::DesqView, DosProfile::Dos6}) {
    machine.dos().SetProfile(profile);
    bool desqView = profile == DosProfile::DesqView;
    for (uint16_t ax : {0x101A, 0x1000, 0x1025}) {
      pc::Registers r = Call(0x15, ax);
      EXPECT_EQ(r.carry, !desqView) << std::hex << ax;
      // 10h is the AH the call was made with, left alone; 86h with carry set is the BIOS's answer
      // for a function it lacks.
      EXPECT_EQ(r.ah(), desqView ? 0x10 : 0x86) << std::hex << ax;
    }
    // AL goes in as 80h, so this 0 was written by the handler, under both profiles.
    EXPECT_EQ(Call(0x2F, 0x1680).al(), 0x00);
  }
}

TEST_F(DosTest, CountsEachCallByInterruptAndFunction) {
  Call(0x28, 0);
  Call(0x28, 0x1234);  // INT 28h has no functions: AX does not matter
  Call(0x2F, 0x1680);
  Call(0x21, 0x3000);
  Call(0x21, 0x3000);
  const pc::Dos& dos = machine.dos();
  EXPECT_EQ(dos.CallsTo(0x28, 0), 2);
  EXPECT_EQ(dos.CallsTo(0x2F, 0x1680), 1);
  EXPECT_EQ(dos.CallsTo(0x21, 0x3000), 2);
  EXPECT_EQ(dos.CallsTo(0x15, 0x1000), 0);
  EXPECT_EQ(dos.CallsTo(0x10, 0x0F00), 0);
}

}  // namespace
