// The caller's keys on a remote line through GetKey, KeyWaiting, ReadLine (of a session's
// 255 bytes and of an entry's 80) and a screen's display (its page prompt, stop, pause and
// abort keys, and the keys it keeps for later).
// Input: a flags byte (bit 0 the status line, bit 1 the local screen off), a byte n, then
// n % 16 operation bytes, each picking the next call (value modulo 6) in turn, round
// and round; the rest is what the caller types. The calls stop when the caller's bytes
// are used up or a round took none of them; a call left waiting for more ends the input.
// What the calls return must keep their rules: GetKey never 0, 1 or 14; a line no longer
// than asked, with no control byte but TAB (DEL, an erase key, and a C1 byte standing
// alone among them), and no half character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "charset/gbk.h"
#include "door/session/display.h"
#include "door/session/terminal.h"
#include "door/text/control_bytes.h"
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

void ExpectWellFormedLine(const std::string& line, size_t longest) {
  Expect(line.size() <= longest);
  for (size_t at = 0, size = 0; at < line.size(); at += size) {
    size = gbk::CharacterSizeAt(line, at);
    auto byte = static_cast<uint8_t>(line[at]);
    if (size == 1) Expect(!gbk::IsLead(byte) && (!door::IsControlByte(byte) || byte == '\t'));
  }
}

void RunOperation(door::Door& door, uint8_t operation) {
  switch (operation % 6) {
    case 0: {
      uint8_t key = door::GetKey(door);
      Expect(key != 0 && key != 1 && key != 14);
      break;
    }
    case 1:
      ExpectWellFormedLine(door::ReadLine(door, 80), 80);
      break;
    case 2:
      door::KeyWaiting(door);
      break;
    case 3:
      ExpectWellFormedLine(door::ReadLine(door), door::kLongestLine);
      break;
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
  t.door.config.control.statusLineOn = (flags & 1) != 0;
  t.door.config.switches.localScreenOff = (flags & 2) != 0;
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
