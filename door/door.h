// The door layer's program-wide context: the session's records, the port front end's and
// the UART driver's state, the ANSI interpreter's and the saved local screen of one
// program, on one virtual PC. The flows are free functions over it; a leaf takes only the
// record it uses.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "door/comm/port_back_end_states.h"
#include "door/comm/port_front_end_state.h"
#include "door/config/session_config.h"
#include "door/screen/ansi_emulator_state.h"
#include "door/screen/screen_save.h"
#include "door/session/session_state.h"
#include "platform/pc/machine.h"

namespace door {

// What makes the three programs differ inside the door layer.
enum class SysopKeyTable { Standard, Emoticon };

struct Program {
  std::string_view title;  // 40 bytes, on the status line and the screen-off notice
  SysopKeyTable keys;
  std::span<const std::string_view> screens = {};  // the screen files it shows
};

struct Door {
  Door(pc::Machine& machine, Program program) : pc(machine), program(program) {}

  pc::Machine& pc;
  Program program;
  SessionConfig config;
  ColourCache colours;
  KeyInput keys;
  StatusLine statusLine;
  SessionTime time;
  LocalScreen localScreen;
  SysopKeyState sysopKeys;
  MultitaskerKind multitasker = kNoMultitasker;
  bool portOpen = false;   // the session opened the caller's port
  bool checkOnly = false;  // the node's set-up is checked: no port, no log-on, no pauses
  PortFrontEnd port;
  PortBackEndStates backEnds;
  AnsiEmulator ansi;
  ScreenSave screenSave;
};

// Ends the program through the exit chain; the session exit handler runs first.
[[noreturn]] inline void EndProgram(Door& door, int exitCode) {
  door.pc.EndProgram(exitCode);
}

}  // namespace door
