#include "door/config/maintenance_logon.h"

#include "door/state/session_config.h"

namespace door {

void MaintenanceLogon(SessionConfig& config) {
  config.localOnly = true;
  config.userFirstName = "SYSTEM";
  config.userLastName = "MAINTENANCE";
  config.minutesAllowed = kLogonMinutes;
  config.graphicsLevel = kAnsiColourGraphics;
}

}  // namespace door
