// Bringing a door session up and down, and its two ways out.
#pragma once

#include <string>

namespace door {

struct Door;

// The exit status of a local session that has no sysop's terminal to be typed at (the
// system's number for "not a terminal").
constexpr int kNoSysopTerminalStatus = 25;

// What the door layer does once at program start, before the session: the environment
// is detected and the countdown switched on.
void InitialiseDoorLayer(Door& door);
// Brings the session up; returns only when it is. Installs the session exit handler.
void StartSession(Door& door, const std::string& controlFileName);
// Tells the sysop the carrier is gone and ends the program; does not return.
[[noreturn]] void HandleCarrierLoss(Door& door);
// The notice drawn on the local screen instead of the session.
void ShowLocalScreenOff(Door& door);

}  // namespace door
