#include "door/session/set_up_check.h"

#include <string_view>

#include "door/comm/port_back_end.h"
#include "door/config/control_file.h"
#include "door/config/drop_files.h"
#include "door/state/door.h"
#include "door/state/end_program.h"
#include "door/state/fatal_start_error.h"
#include "platform/pc/machine.h"

namespace door {

void CheckSetUp(Door& door, const std::string& controlFileName) {
  door.checkOnly = true;
  SessionConfig& s = door.config;
  ControlFileReading reading = ParseControlFile(door, controlFileName);
  for (const SetUpProblem& problem : reading.problems)
    door.pc.report().Notice(problem.where + ": " + problem.what +
                            (problem.stopsSession ? "; a session stops at this line" : ""));
  if (reading.opened.empty()) ControlFileMissing(door, reading);
  if (reading.readError != 0) ControlFileUnreadable(door, reading);
  for (const SetUpProblem& problem : reading.problems)
    if (problem.stopsSession) EndProgramWithNote(door, kControlFileFaulty, "start error", "");
  for (std::string_view screen : door.program.screens)
    if (!door.pc.files().Exists(std::string(screen)))
      door.pc.report().Notice(std::string(screen) +
                              " is missing: each caller would be asked to tell the sysop");

  // A log-on asks at the console: it reads no file to check.
  if (s.control.bbsType == kLocal || s.control.bbsType == kMaintenanceLogon) return;
  ReadDropFile(door);
  if (!s.caller.localOnly && s.control.portBackEnd->driverName.empty())
    door.pc.report().Notice(reading.opened +
                            ": no FOSSIL, XFOSSIL or DIGI line, so the door drives the UART "
                            "itself (FOSSIL is the faster way to a line that is no serial port)");
}

}  // namespace door
