/*
 * Hands the host the caller's name and port at session start, and a closing note when the program
 * ends.
 */
#include "door/session/farewell.h"

#include <utility>

#include "door/door.h"

namespace door {

void ReportSessionStart(Door& door) {
  const SessionConfig& s = door.config;
  std::string caller = s.userFirstName;
  if (!s.userLastName.empty()) caller += (caller.empty() ? "" : " ") + s.userLastName;
  door.pc.report().ReportSession({s.nodeNumber, caller, s.localOnly ? 0 : s.comPort});
}

void EndProgramWithNote(Door& door, int exitCode, std::string_view how, std::string line) {
  // The note has to be left first, because EndProgram does not come back.
  door.pc.report().LeaveExitNote({std::string(how), std::move(line)});
  EndProgram(door, exitCode);
}

}  // namespace door
