// The door layer's program-wide context: the session's records, the port front end's, the
// back-ends', the ANSI interpreter's and the saved local screen of one program, on one
// virtual PC. The flows are free functions over it; a leaf takes only the record it uses.
// The back-ends' records are known here by name only, so what does not drive a port never
// sees them.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "door/state/ansi_emulator_state.h"
#include "door/state/port_front_end_state.h"
#include "door/state/screen_save.h"
#include "door/state/session_config.h"
#include "door/state/session_state.h"
#include "platform/pc/record_types.h"

namespace door {

struct PortBackEndStates;  // door/state/port_back_end_states.h

// What makes the three programs differ inside the door layer.
enum class SysopKeyTable { Standard, Emoticon };

struct Program {
  std::string_view title;  // 40 bytes, on the status line and the screen-off notice
  SysopKeyTable sysopKeyTable;
  std::span<const std::string_view> screens = {};  // the screen files it shows
};

struct Door {
  Door(pc::Machine& machine, Program program);
  ~Door();

  pc::Machine& pc;
  Program program;
  SessionConfig config;
  ColourCache colours;
  KeyInput keyInput;
  StatusLine statusLine;
  SessionTime time;
  LocalScreen localScreen;
  SysopKeyState sysopKeyState;
  MultitaskerKind multitasker = kNoMultitasker;
  bool portOpen = false;   // the session opened the caller's port
  bool checkOnly = false;  // the node's set-up is checked: no port, no log-on, no pauses
  PortFrontEnd port;
  std::unique_ptr<PortBackEndStates> backEnds;  // each back-end's own record
  AnsiEmulator ansi;
  ScreenSave screenSave;
};

}  // namespace door
