// DOS and the multitasker the program runs under, as far as a DOS program can ask about
// them: the version calls, the installation checks of DESQview and Windows, and the idle
// calls (INT 21h, 2Fh, 15h, 28h). The answers come from an environment profile; every
// idle call, of every profile, gives the time to the host through Machine::Idle.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/pc/registers.h"

namespace pc {

class Machine;

// The environments a door meets on a BBS node.
enum class DosProfile {
  Dos6,       // MS-DOS 6.22, the default
  Dos33,      // MS-DOS 3.30
  DesqView,   // DESQview 2.60 on MS-DOS 6.22
  Windows3,   // a DOS box of Windows 3.10 in enhanced mode, on MS-DOS 6.22
  WindowsNt,  // the DOS box of Windows NT: DOS 5.00, true version 5.50
  Os2v1,      // the DOS box of OS/2 1.30: DOS version 10.30
  Os2v2,      // the DOS box of OS/2 2.10: DOS version 20.10
};

// The profile of a setting's name: "dos6", "dos33", "desqview", "windows3", "nt",
// "os2-1" or "os2-2" (lower case, as the settings give it).
std::optional<DosProfile> DosProfileNamed(std::string_view name);

class Dos {
 public:
  explicit Dos(Machine& machine, DosProfile profile = DosProfile::Dos6)
      : machine_(machine), profile_(profile) {}

  void SetProfile(DosProfile profile) { profile_ = profile; }
  DosProfile profile() const { return profile_; }

  void Interrupt21(Registers& r);
  void Interrupt2F(Registers& r);
  void Interrupt15(Registers& r);
  void Interrupt28(Registers& r);

  // How often the program made one call: the interrupt and AX as it was on entry (0 for
  // INT 28h, which has no functions). A few map entries at most; next to the wait that
  // an idle call makes, counting costs nothing. It shows which idle call a program uses.
  long CallsTo(uint8_t interrupt, uint16_t function) const;

 private:
  void Count(uint8_t interrupt, uint16_t function) { ++calls_[{interrupt, function}]; }

  Machine& machine_;
  DosProfile profile_;
  std::map<std::pair<uint8_t, uint16_t>, long> calls_;
};

}  // namespace pc
