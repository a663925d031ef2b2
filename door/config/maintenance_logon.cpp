#include "door/config/maintenance_logon.h"

#include "door/state/session_config.h"

namespace door {

void MaintenanceLogon(SessionConfig& config) {
  config.caller.localOnly = true;
  config.caller.userFirstName = "SYSTEM";
  config.caller.userLastName = "MAINTENANCE";
  config.caller.minutesAllowed = kLogonMinutes;
  config.caller.graphicsLevel = kAnsiColourGraphics;
}

}  // namespace door
