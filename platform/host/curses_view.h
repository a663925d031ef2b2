// The sysop's view of the PC text screen, drawn with ncursesw on a host terminal, and
// the sysop's keys read from it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>

#include "platform/host/settings.h"
#include "platform/host/terminal_view.h"

struct screen;  // ncurses' SCREEN

namespace host {

class CursesTerminalView final : public TerminalView {
 public:
  // Takes over the terminal on `inputFd` and `outputFd` (the caller keeps them open) and
  // draws UTF-8 on it whatever the process locale was. Null when curses cannot drive the
  // terminal (TERM unknown) or another view is already open: there is one at a time.
  static std::unique_ptr<CursesTerminalView> Open(int inputFd, int outputFd);
  // Gives the terminal back as it was.
  ~CursesTerminalView() override;
  CursesTerminalView(const CursesTerminalView&) = delete;
  CursesTerminalView& operator=(const CursesTerminalView&) = delete;

  void Draw(const ScreenImage& screen) override;
  std::optional<KeyStroke> ReadKey() override;
  int InputDescriptor() const override { return inputFd_; }
  void Beep() override;

 private:
  enum class ColourDepth { None, Eight, Sixteen };
  struct Cursor {
    int row = -1;
    int column = -1;
    bool visible = false;
    bool operator==(const Cursor&) const = default;
  };
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kRowBytes = kColumns * 2;

  CursesTerminalView(int inputFd, FILE* input, FILE* output, screen* terminal);
  void SetUpColours();
  short PairFor(short foreground, short background) const;
  void PutGlyph(int row, int column, char32_t glyph, uint8_t attribute);
  void DrawRow(int row);
  void PlaceCursor();
  void RedrawAll();

  int inputFd_;
  FILE* input_;
  FILE* output_;
  screen* terminal_;
  ColourDepth colours_ = ColourDepth::None;
  bool fewPairs_ = false;                           // only 64 colour pairs: pair 0 has to serve too
  std::array<uint8_t, kRows * kRowBytes> shown_{};  // the screen as last drawn
  bool drawnOnce_ = false;
  Cursor cursor_;
  int cursorShown_ = -1;              // what curs_set was last told; -1 before the first time
  std::deque<uint8_t> pendingBytes_;  // GB2312 bytes of a typed character, still to hand out
};

// The view on the terminal the program was started on (standard input and output), or
// null when the settings turn it off or standard input or output is not a terminal (a BBS
// running the program on pipes or a socket); the PC screen then lives in memory only.
std::unique_ptr<TerminalView> OpenSysopView(const Settings& settings);

}  // namespace host
