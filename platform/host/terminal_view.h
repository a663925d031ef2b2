// The sysop's view of the PC text screen on the host terminal, and the sysop's keys.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace host {

// What the view draws: the 80x25 text screen as the PC holds it.
struct ScreenImage {
  std::span<const uint8_t> cells;  // 4000 bytes: character, attribute; row by row
  int cursorRow = 0;               // 0-based
  int cursorColumn = 0;            // 0-based
  bool cursorVisible = true;
};

// A key as the PC keyboard reports it: an ASCII byte, or 0 with a scan code.
struct KeyStroke {
  uint8_t ascii = 0;
  uint8_t scan = 0;
};

class TerminalView {
 public:
  virtual ~TerminalView() = default;
  // Brings the host terminal up to date with the screen; cheap when nothing changed.
  virtual void Draw(const ScreenImage& screen) = 0;
  // Takes one key the sysop typed, if any; never blocks.
  virtual std::optional<KeyStroke> ReadKey() = 0;
  // Readable when the sysop has typed something (for poll()).
  virtual int InputDescriptor() const = 0;
  virtual void Beep() = 0;
};

}  // namespace host
