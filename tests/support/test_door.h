// A fresh virtual PC and door per test: no view, a manual clock, a local session.
#pragma once

#include <string>

#include "door/comm/fossil_port.h"
#include "door/comm/port_front_end.h"
#include "door/state/door.h"
#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_line.h"

namespace testing_support {

inline constexpr door::Program kTestProgram{"Kelmora_Works BBS test title Ko Varnedin",
                                            door::SysopKeyTable::Standard};

struct TestDoor {
  // A caller who has just come on, with an hour to spend.
  TestDoor() {
    door.config.caller.minutesAllowed = 60;
    door.time.startHour = static_cast<uint16_t>(clock.now.hour);
    door.time.startMinute = static_cast<uint16_t>(clock.now.minute);
    door.time.startSecond = static_cast<uint16_t>(clock.now.second);
  }

  ManualClock clock;
  pc::Machine machine{clock, nullptr};
  door::Door door{machine, kTestProgram};

  ScriptedLine caller;

  pc::Console& console() { return machine.console(); }

  // Makes it a remote session with the caller on COM1 through the FOSSIL.
  void ConnectCaller() {
    machine.AttachLine(1, &caller);
    door.config.caller.localOnly = false;
    door.config.control.comPort = 1;
    door.port.backEnd = &door::kFossilPort;
    door::OpenPort(door, 1);
  }
  // The text of screen row `row` (from 1), columns `from` to `to`.
  std::string ScreenText(int row, int from = 1, int to = 80) {
    std::string text;
    for (int column = from; column <= to; ++column)
      text += static_cast<char>(machine.video().CharacterAt(row - 1, column - 1));
    return text;
  }
  // True when `text` stands on some row of the local screen.
  bool ScreenShows(const std::string& text) {
    for (int row = 1; row <= pc::VideoBios::kRows; ++row)
      if (ScreenText(row).find(text) != std::string::npos) return true;
    return false;
  }
  uint8_t AttributeAt(int column, int row) {
    return machine.video().AttributeAt(row - 1, column - 1);
  }
  void TypeLocal(const std::string& keys) {
    for (char c : keys) console().PushKey(host::KeyStroke{static_cast<uint8_t>(c), 0});
  }
  void PressFunctionKey(int number) {
    console().PushKey(host::KeyStroke{0, static_cast<uint8_t>(58 + number)});
  }
  // Bytes sent to the caller since the last call.
  std::string TakeSent() {
    machine.FlushLines();
    return caller.TakeSent();
  }
};

}  // namespace testing_support
