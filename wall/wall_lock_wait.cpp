#include "wall/wall_lock_wait.h"

#include <cstdint>
#include <string>

#include "door/fixed_texts/texts.h"
#include "door/session/terminal.h"
#include "door/session/waits.h"
#include "door/state/door.h"
#include "door/state/end_program.h"
#include "platform/pc/machine.h"
#include "wall/wall_file.h"

namespace wall {

namespace {

constexpr int kRetryMs = 50;
// A save usually takes the lock at once; a caller kept waiting longer is told why.
constexpr int64_t kTellCallerAfterMs = 1000;
// Below the save prompt.
constexpr int kNoticeColumn = 12, kNoticeRow = 21;

void TellCaller(door::Door& door, std::string_view text) {
  door::SetColor(door, 14, 1);
  door::PrintAt(door, kNoticeColumn, kNoticeRow, text);
}

[[noreturn]] void GiveUp(door::Door& door, int limitSeconds) {
  TellCaller(door, texts::kWallBusyNotSaved);
  std::string line = std::string(kWallFileName) + ": another program kept the wall locked for " +
                     std::to_string(limitSeconds) + " s; the entry was not saved.";
  pc::Console& console = door.pc.console();
  console.NewLine();
  console.Write(line);
  door::EndProgramWithNote(door, pc::DosFiles::kLockViolation, "wall locked", line);
}

}  // namespace

LockWait DoorLockWait(door::Door& door) {
  host::Clock& clock = door.pc.clock();
  int64_t start = clock.Milliseconds();
  bool told = false;
  return [&door, &clock, start, told]() mutable {
    int limitSeconds = door.pc.waitLimits().lockWaitSeconds;
    int64_t waited = clock.Milliseconds() - start;
    if (waited >= int64_t{limitSeconds} * 1000) GiveUp(door, limitSeconds);
    if (!told && waited >= kTellCallerAfterMs) {
      TellCaller(door, texts::kWallBusy);
      told = true;
    }
    door::PauseServing(door, kRetryMs);
    return true;
  };
}

}  // namespace wall
