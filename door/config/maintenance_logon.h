// The maintenance log-on: a fixed caller, with no drop file, no output and no input.
#pragma once

#include <cstdint>

namespace door {

struct SessionConfig;

// The minutes a log-on gives, the local log-on's too.
inline constexpr int16_t kLogonMinutes = 120;

// Makes the caller SYSTEM MAINTENANCE, on a local session.
void MaintenanceLogon(SessionConfig& config);

}  // namespace door
