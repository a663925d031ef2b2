#include "platform/pc/dos.h"

#include "platform/pc/io_map.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

struct Version {
  uint8_t major, minor;
};

// What each environment answers, as its real counterpart does.
struct ProfileAnswers {
  DosProfile profile;
  std::string_view name;
  Version dos;                         // INT 21h AX=3000h
  std::optional<Version> trueVersion;  // INT 21h AX=3306h: DOS 5 and later only
  std::optional<Version> desqView;     // INT 21h AX=2B01h with CX:DX = "DESQ"
  std::optional<Version> windows;      // INT 2Fh AX=1600h: Windows in enhanced mode only
};

constexpr ProfileAnswers kProfiles[] = {
    {DosProfile::Dos6, "dos6", {6, 22}, Version{6, 22}, {}, {}},
    {DosProfile::Dos33, "dos33", {3, 30}, {}, {}, {}},
    {DosProfile::DesqView, "desqview", {6, 22}, Version{6, 22}, Version{2, 60}, {}},
    {DosProfile::Windows3, "windows3", {6, 22}, Version{6, 22}, {}, Version{3, 10}},
    {DosProfile::WindowsNt, "nt", {5, 0}, Version{5, 50}, {}, {}},
    {DosProfile::Os2v1, "os2-1", {10, 30}, {}, {}, {}},
    {DosProfile::Os2v2, "os2-2", {20, 10}, Version{20, 10}, {}, {}},
};

const ProfileAnswers& AnswersOf(DosProfile profile) {
  for (const ProfileAnswers& answers : kProfiles)
    if (answers.profile == profile) return answers;
  return kProfiles[0];
}

uint16_t Word(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((high << 8) | low);
}

constexpr uint8_t kRefused = 0xFF;
constexpr uint8_t kBiosUnsupported = 0x86;

}  // namespace

std::optional<DosProfile> DosProfileNamed(std::string_view name) {
  for (const ProfileAnswers& answers : kProfiles)
    if (answers.name == name) return answers.profile;
  return std::nullopt;
}

void Dos::Interrupt21(Registers& r) {
  Count(kDosInterrupt, r.ax);
  const ProfileAnswers& answers = AnswersOf(profile_);
  if (r.ah() == dos::kGetVersion) {
    r.ax = Word(answers.dos.minor, answers.dos.major);
  } else if (r.ah() == dos::kSetDate) {
    // Set date, which DESQview also takes as its installation check. The program may
    // not change the host's date: every other date is refused, as DOS refuses a bad one.
    bool desqCheck = r.cx == dos::kDesqLetters[0] && r.dx == dos::kDesqLetters[1];
    if (desqCheck && answers.desqView) {
      r.SetAl(0);
      r.bx = Word(answers.desqView->major, answers.desqView->minor);
    } else {
      r.SetAl(kRefused);
    }
  } else if (r.ax == dos::kGetTrueVersion) {
    if (answers.trueVersion) {
      r.bx = Word(answers.trueVersion->minor, answers.trueVersion->major);
      r.dx = 0;  // revision 0, no flags
    } else {
      r.SetAl(kRefused);  // an unknown subfunction before DOS 5
    }
  }
}

void Dos::Interrupt2F(Registers& r) {
  Count(kMultiplexInterrupt, r.ax);
  const ProfileAnswers& answers = AnswersOf(profile_);
  if (r.ax == multiplex::kWindowsCheck) {
    if (answers.windows)
      r.ax = Word(answers.windows->minor, answers.windows->major);
    else
      r.SetAl(0);
  } else if (r.ax == multiplex::kReleaseTimeSlice) {
    machine_.Idle();
    r.SetAl(0);  // released
  }
}

void Dos::Interrupt15(Registers& r) {
  Count(kSystemInterrupt, r.ax);
  bool desqView = AnswersOf(profile_).desqView.has_value();
  switch (r.ax) {
    case desqview::kGiveUpTimeSlice:  // give up the time slice: given in every profile, so that a
                                      // program calling it never spins, though only DESQview says
                                      // yes
      machine_.Idle();
      [[fallthrough]];
    case desqview::kApiEntry:
    case desqview::kApiExit:
      r.carry = !desqView;
      if (!desqView) r.SetAh(kBiosUnsupported);
      break;
    default:
      break;
  }
}

void Dos::Interrupt28(Registers&) {
  Count(kDosIdleInterrupt, 0);
  machine_.Idle();
}

long Dos::CallsTo(uint8_t interrupt, uint16_t function) const {
  auto found = calls_.find({interrupt, function});
  return found == calls_.end() ? 0 : found->second;
}

}  // namespace pc
