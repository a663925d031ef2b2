// The door layer's program-wide context: the session, the port front end and the local
// screen state of one program, on one virtual PC. Operations are free functions over it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "door/comm/port_driver.h"
#include "door/comm/uart_driver.h"
#include "door/screen/ansi_emulator.h"
#include "door/session/door_session.h"
#include "platform/pc/machine.h"

namespace door {

// What makes the three programs differ inside the door layer.
enum class SysopKeyTable { Standard, Emoticon };

struct Program {
  std::string_view title;  // 40 bytes, on the status line and the screen-off notice
  SysopKeyTable keys;
};

// The saved local screen (F4's help window puts it back).
struct ScreenSave {
  std::array<uint8_t, pc::VideoBios::kScreenBytes> cells{};
  int cursorColumn = 1;
  int cursorRow = 1;
};

struct Door {
  Door(pc::Machine& machine, Program program) : pc(machine), program(program) {}

  pc::Machine& pc;
  Program program;
  DoorSession session;
  PortFrontEnd port;
  UartDriver uartDriver;
  AnsiEmulator ansi;
  ScreenSave screenSave;
};

// Ends the program through the exit chain; the session exit handler runs first.
[[noreturn]] inline void EndProgram(Door& door, int exitCode) {
  door.pc.EndProgram(exitCode);
}

}  // namespace door
