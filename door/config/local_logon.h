// The two log-ons that read no drop file: the sysop's own name at the console, or the
// fixed maintenance caller. Both make the session local.
#pragma once

namespace door {

struct Door;
struct SessionConfig;

// Shows the log-on box on the local console and asks for the caller's name; an empty
// answer means the sysop. The first command-line parameter, when a positive number,
// is the node number.
void LocalLogon(Door& door);

// Makes the caller SYSTEM MAINTENANCE without any output or input.
void MaintenanceLogon(SessionConfig& config);

}  // namespace door
