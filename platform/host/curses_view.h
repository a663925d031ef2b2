// The sysop's view of the PC text screen, drawn with ncursesw on a host terminal, and
// the sysop's keys read from it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/ascii_glyphs.h"
#include "platform/host/settings.h"
#include "platform/host/terminal_view.h"

struct screen;  // ncurses' SCREEN

namespace host {

// What the sysop's terminal is sent: UTF-8; the Chinese characters in the locale's GB
// charset (GB2312, GBK or GB18030) with everything else as in plain ASCII; or plain ASCII
// and curses' line drawing.
enum class ViewCharset { Utf8, Gb, Ascii };

// What the sysop's terminal shows: where the setting names a charset, that (in a locale
// of it); else UTF-8 or GB where the locale's character set is one of them; plain ASCII
// elsewhere, so that no byte can be taken for a C1 control.
struct SysopTerminalCharset {
  ViewCharset charset;
  std::string locale;  // the locale curses is to run in: "C.UTF-8", "C" or a GB one
};
SysopTerminalCharset SysopCharset(const Settings& settings);

// A line of UTF-8 for the sysop's terminal outside the view, in `charset`: as it is, in
// GBK, or plain ASCII with ? for each other character.
std::string InSysopCharset(std::string_view utf8, ViewCharset charset);

class CursesTerminalView final : public TerminalView {
 public:
  // Takes over the terminal on `inputFd` and `outputFd` (the caller keeps them open) and
  // draws in `charset` on it whatever the process locale was. Null when curses cannot
  // drive the terminal (see TerminalFault) or another view is already open: there is one
  // at a time.
  static std::unique_ptr<CursesTerminalView> Open(int inputFd, int outputFd,
                                                  SysopTerminalCharset charset = {ViewCharset::Utf8,
                                                                                  "C.UTF-8"});
  // Why curses cannot draw the view on the terminal TERM names, for the sysop: TERM not
  // set, a type curses does not know, or one that cannot move the cursor. Empty when it
  // can.
  static std::string TerminalFault(int outputFd);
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

  struct CellStyle {
    unsigned attributes;  // curses' attr_t
    short pair;
  };

  CursesTerminalView(int inputFd, FILE* input, FILE* output, screen* terminal, ViewCharset charset);
  void SetUpColours();
  short PairFor(short foreground, short background) const;
  CellStyle StyleOf(uint8_t attribute) const;
  void PutGlyph(int row, int column, char32_t glyph, uint8_t attribute);
  void PutAscii(int row, int column, AsciiGlyph glyph, uint8_t attribute);
  // A Chinese character as the GB terminal shows it, over two columns; false when the
  // terminal's charset lacks it.
  bool PutGbCharacter(int row, int column, int width, char32_t character, uint8_t attribute);
  // Both columns of a two-column character, or the first where the second is past `width`.
  void PutAsciiPair(int row, int column, int width, const std::array<AsciiGlyph, 2>& glyphs,
                    uint8_t attribute);
  void DrawRow(int row);
  // The terminal row a PC row is drawn on; -1 when it is out of sight.
  int TerminalRow(int row) const;
  // On a terminal of fewer rows than the PC's, moves the rows above the status row so
  // that the cursor's row is in sight; true when they moved.
  bool FollowCursor();
  void PlaceCursor();
  void RedrawAll();

  int inputFd_;
  FILE* input_;
  FILE* output_;
  screen* terminal_;
  ViewCharset charset_;
  bool alternateScreen_;  // the terminal keeps the shell's screen while the view is up
  int windowTop_ = 0;     // the first PC row shown on a terminal of fewer rows
  ColourDepth colours_ = ColourDepth::None;
  bool fewPairs_ = false;                           // only 64 colour pairs: pair 0 has to serve too
  std::array<uint8_t, kRows * kRowBytes> shown_{};  // the screen as last drawn
  bool drawnOnce_ = false;
  Cursor cursor_;
  int cursorShown_ = -1;              // what curs_set was last told; -1 before the first time
  std::deque<uint8_t> pendingBytes_;  // GBK bytes of a typed character, still to hand out
};

// The view on the terminal the program was started on (standard input and output), or
// why there is none: the settings turn it off, the caller's line is there, standard input
// or output is not a terminal (a BBS running the program on pipes or a socket), or curses
// cannot draw on it. The PC screen then lives in memory only.
struct SysopView {
  std::unique_ptr<TerminalView> view;
  std::string absence;         // why there is no view, for the sysop; empty with one
  bool terminalUnfit = false;  // the sysop's terminal is there, but curses cannot use it
};
SysopView OpenSysopView(const Settings& settings, bool callerOnStdio);
// Why the settings alone leave no view (turned off, or the caller's line is on standard
// input and output); empty where they allow one.
std::string SettingsLeaveNoView(const Settings& settings, bool callerOnStdio);

}  // namespace host
