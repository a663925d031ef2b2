// Bringing a door session up and down, and its two ways out.
#pragma once

#include <string>

namespace door {

struct Door;

// Brings the session up; returns only when it is. Installs the session exit handler.
void StartSession(Door& door, const std::string& controlFileName);
// Tells the sysop the carrier is gone and ends the program; does not return.
[[noreturn]] void HandleCarrierLoss(Door& door);
// The notice drawn on the local screen instead of the session.
void ShowLocalScreenOff(Door& door);

}  // namespace door
