// The caller's keys on a remote line through GetKey, GetPrintableKey, KeyWaiting,
// ReadLine and a screen's display (its page prompt, stop, pause and abort keys).
// Input: a flags byte (bit 0 the status line, bit 1 the local screen off), a byte n, then
// n % 16 operation bytes, each picking the next call (value modulo 6) in turn, round
// and round; the rest is what the caller types. The calls stop when the caller's bytes
// are used up or a round took none of them; a call left waiting for more ends the input.
// What the calls return must keep their rules: GetKey never 0, 1 or 14, GetPrintableKey
// no control character but BS, TAB and CR, ReadLine at most 255 bytes and no control
// character but TAB (DEL, an erase key, neither).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "door/session/display.h"
#include "door/session/terminal.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::ScratchDirectory;

constexpr char kScreenName[] = "screen.ans";
// Every wait of the door is for input: with the caller's bytes used up, the next few
// waits show it would wait for ever.
constexpr int kWaitsWithoutInput = 3;

// Three pages of coloured lines, so the page prompt comes up twice.
std::string ScreenText() {
  std::string text;
  for (int line = 1; line <= 60; ++line)
    text += "\x1b[1;3" + std::to_string(line % 8) + "mLine " + std::to_string(line) + "\r\n";
  return text;
}

void Expect(bool holds) {
  if (!holds) std::abort();
}

bool IsPrintable(uint8_t key) {
  return key >= 32 || key == 8 || key == 9 || key == 13;
}

void RunOperation(door::Door& door, uint8_t operation) {
  switch (operation % 6) {
    case 0: {
      uint8_t key = door::GetKey(door);
      Expect(key != 0 && key != 1 && key != 14);
      break;
    }
    case 1:
      Expect(IsPrintable(door::GetPrintableKey(door)));
      break;
    case 2:
      door::KeyWaiting(door);
      break;
    case 3: {
      std::string line = door::ReadLine(door);
      Expect(line.size() <= door::kLongestLine);
      for (char c : line) Expect((static_cast<uint8_t>(c) >= 32 && c != 0x7F) || c == '\t');
      break;
    }
    case 4:
      door::DisplayFile(door, kScreenName);
      break;
    case 5:
      door::ShowMenu(door, kScreenName);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDirectory directory;
  static bool screenWritten = false;
  if (!screenWritten) ScratchDirectory::Write(kScreenName, ScreenText());
  screenWritten = true;
  if (size < 2) return 0;
  uint8_t flags = data[0];
  size_t operationCount = std::min<size_t>(data[1] % 16, size - 2);
  std::string_view operations(reinterpret_cast<const char*>(data) + 2, operationCount);
  std::string_view keys(reinterpret_cast<const char*>(data) + 2 + operationCount,
                        size - 2 - operationCount);
  if (operations.empty()) return 0;

  testing_support::TestDoor t;
  t.console().SetWindow(1, 1, 80, 24);
  t.ConnectCaller();
  t.door.config.statusLineOn = (flags & 1) != 0;
  t.door.config.localScreenOff = (flags & 2) != 0;
  t.caller.Type(std::string(keys));
  t.clock.waitLimit = t.clock.waits + kWaitsWithoutInput;
  try {
    t.machine.RunProgram([&] {
      for (size_t left = SIZE_MAX; !t.caller.incoming.empty() && t.caller.incoming.size() < left;) {
        left = t.caller.incoming.size();
        for (char operation : operations) RunOperation(t.door, static_cast<uint8_t>(operation));
        t.caller.TakeSent();
      }
    });
  } catch (const std::runtime_error&) {
    // The door waited for a key the input does not hold.
  }
  return 0;
}
