#include "platform/host/curses_view.h"

#define NCURSES_NOMACROS  // keeps curses' short names from clashing with the library's
#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/host/ascii_glyphs.h"
#include "platform/host/box_drawing.h"
#include "platform/host/charset.h"
#include "platform/host/sysop_notice.h"

namespace host {

namespace {

// Which cells of a row show code page 437 art (see FindCp437Art); a row may end in a
// lead cut from its trail by the screen's edge.
std::vector<bool> ArtCells(const uint8_t* cells) {
  std::array<uint8_t, 80> bytes;
  for (int column = 0; column < 80; ++column) bytes[column] = cells[column * 2];
  return FindCp437Art(bytes, false).bytes;
}

// PC colours 0-7 as curses numbers them: the PC has blue and red the other way round.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int kEscapeDelayMs = 25;

// What a Chinese character shows as on a terminal that is sent plain ASCII: a box, over
// the character's two columns.
constexpr std::array<AsciiGlyph, 2> kChineseStandIn{{{'[', false}, {']', false}}};

bool HasCapability(const char* name) {
  char* text = tigetstr(name);
  return text != nullptr && text != reinterpret_cast<char*>(-1) && *text != '\0';
}

// What a GB2312 terminal's charset calls the two characters that GBK, GB18030 and every
// input method take A1A4 and A1AA for.
char32_t Gb2312Alias(char32_t character) {
  if (character == U'·') return U'・';
  if (character == U'—') return U'―';
  return character;
}

// What gives the sysop's terminal back when the program dies of a fatal signal or calls
// exit() with the view still open. Filled while the view opens, read by the handlers.
struct TerminalRescue {
  volatile std::sig_atomic_t active = 0;
  int fd = -1;
  bool haveModes = false;
  termios modes{};  // the terminal's modes before curses changed them
  char reset[256];  // the terminal's own strings for plain text, normal cursor, main screen
  size_t resetLength = 0;
};

TerminalRescue rescue;

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction previousActions[std::size(kFatalSignals)];

extern "C" void RestoreTerminalAndDie(int signal) {
  if (rescue.active != 0) {
    if (rescue.haveModes) tcsetattr(rescue.fd, TCSANOW, &rescue.modes);
    ssize_t ignored = write(rescue.fd, rescue.reset, rescue.resetLength);
    (void)ignored;
  }
  // Installed with SA_RESETHAND and SA_NODEFER: this ends the process the default way.
  raise(signal);
}

extern "C" void RestoreTerminalAtExit() {
  if (rescue.active == 0) return;
  rescue.active = 0;
  endwin();
}

extern "C" int AppendToReset(int byte) {
  if (rescue.resetLength < sizeof rescue.reset) rescue.reset[rescue.resetLength++] = byte;
  return byte;
}

void AppendCapability(const char* name) {
  char* text = tigetstr(name);
  if (text != nullptr && text != reinterpret_cast<char*>(-1)) tputs(text, 1, AppendToReset);
}

void ArmRescue(int fd) {
  rescue.fd = fd;
  rescue.haveModes = tcgetattr(fd, &rescue.modes) == 0;
  rescue.resetLength = 0;
}

// Called once curses knows the terminal, for its reset strings.
void ActivateRescue(bool alternateScreen) {
  for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendCapability(capability);
  if (!alternateScreen) AppendCapability("clear");
  static bool exitHookInstalled = false;
  if (!exitHookInstalled) exitHookInstalled = std::atexit(RestoreTerminalAtExit) == 0;
  struct sigaction action {};
  action.sa_handler = RestoreTerminalAndDie;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &action, &previousActions[i]);
  }
  rescue.active = 1;
}

void DeactivateRescue() {
  rescue.active = 0;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &previousActions[i], nullptr);
  }
}

// Curses key codes of the PC's extended keys and the scan codes the PC reports for them.
struct ExtendedKey {
  int code;
  uint8_t scan;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {KEY_F(1), 59},   {KEY_F(2), 60},   {KEY_F(3), 61}, {KEY_F(4), 62},  {KEY_F(5), 63},
    {KEY_F(6), 64},   {KEY_F(7), 65},   {KEY_F(8), 66}, {KEY_F(9), 67},  {KEY_F(10), 68},
    {KEY_F(11), 133}, {KEY_F(12), 134}, {KEY_UP, 72},   {KEY_DOWN, 80},  {KEY_LEFT, 75},
    {KEY_RIGHT, 77},  {KEY_HOME, 71},   {KEY_END, 79},  {KEY_PPAGE, 73}, {KEY_NPAGE, 81},
    {KEY_IC, 82},     {KEY_DC, 83},
};

// A curses key code as the PC keyboard reports that key; nothing for keys it lacks.
std::optional<KeyStroke> SpecialKeyStroke(wint_t code) {
  if (code == KEY_ENTER) return KeyStroke{13, 0};
  if (code == KEY_BACKSPACE) return KeyStroke{8, 0};
  for (const ExtendedKey& key : kExtendedKeys) {
    if (static_cast<wint_t>(key.code) == code) return KeyStroke{0, key.scan};
  }
  return std::nullopt;
}

// A character typed at the sysop's keyboard as the wall's GBK. In a GB locale the bytes
// the terminal sent are the character's own there (a GB2312 terminal's A1AA is U+2015
// to the C library, but A1AA to the sysop): they are kept when they are one GBK pair.
std::string TypedGbk(wchar_t character) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  size_t size = std::wcrtomb(bytes, character, &state);
  if (IsGbCodeset(nl_langinfo(CODESET))) {
    bool pair = size == 2 &&
                GbkPairToUnicode(static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]));
    return pair ? std::string(bytes, 2) : std::string(1, kNoSuchCharacter);
  }
  return Utf8ToGbk(EncodeUtf8(static_cast<char32_t>(character)));
}

// Curses' decoder stalls on bytes its locale has no character for, and takes no key
// after them: a GBK pair that most terminals under a GB2312 locale send for what GB2312
// lacks (玥 AB68h), any byte from 80h up in an ASCII locale. There the bytes are read as
// they come: under GB2312 already the wall's own, which line input pairs as a caller's.
bool ReadsBytes(ViewCharset charset) {
  return charset == ViewCharset::Ascii || std::string_view(nl_langinfo(CODESET)) == "GB2312";
}

// wgetch's answer in wget_wch's form: a key code, or one byte as a character.
int ReadByte(wint_t* key) {
  int code = wgetch(stdscr);
  if (code == ERR) return ERR;
  *key = static_cast<wint_t>(code);
  return code >= KEY_MIN ? KEY_CODE_YES : OK;
}

KeyStroke AsciiKeyStroke(wint_t character) {
  if (character == 0x7F) return KeyStroke{8, 0};  // terminals send DEL for Backspace
  if (character == 0) return KeyStroke{0, 3};     // Ctrl-@, as the PC reports Ctrl-2
  return KeyStroke{static_cast<uint8_t>(character), 0};
}

}  // namespace

SysopTerminalCharset SysopCharset(const Settings& settings) {
  const std::string& setting = settings.consoleCharset;
  if (setting == "utf8") return {ViewCharset::Utf8, "C.UTF-8"};
  std::string codeset = SysopLocaleCodeset();
  if (setting == "auto" && codeset == "UTF-8") return {ViewCharset::Utf8, "C.UTF-8"};
  if (setting == "auto" && IsGbCodeset(codeset)) return {ViewCharset::Gb, ""};
  if (setting == "auto") return {ViewCharset::Ascii, "C"};
  // A GB charset named: the sysop's locale when it is of that family, else its own.
  if (IsGbCodeset(codeset)) return {ViewCharset::Gb, ""};
  std::string name = setting == "gb2312" ? "GB2312" : setting == "gbk" ? "GBK" : "GB18030";
  return {ViewCharset::Gb, "zh_CN." + name};
}

std::string InSysopCharset(std::string_view utf8, ViewCharset charset) {
  switch (charset) {
    case ViewCharset::Utf8:
      return std::string(utf8);
    case ViewCharset::Gb:
      return Utf8ToGbk(utf8);
    case ViewCharset::Ascii:
      break;
  }
  return AsciiOnly(utf8);
}

std::string CursesTerminalView::TerminalFault(int outputFd) {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "TERM is not set";
  TERMINAL* before = cur_term;
  int error = 0;
  bool known = setupterm(nullptr, outputFd, &error) == OK;
  bool addressable = known && HasCapability("cup");
  if (known) del_curterm(set_curterm(before));
  if (!known) return std::string("curses does not know the terminal type TERM=") + type;
  if (!addressable)
    return std::string("the terminal type TERM=") + type + " cannot move the cursor";
  return {};
}

std::unique_ptr<CursesTerminalView> CursesTerminalView::Open(int inputFd, int outputFd,
                                                             SysopTerminalCharset charset) {
  if (rescue.active != 0 || !TerminalFault(outputFd).empty()) return nullptr;
  // Only the character type: curses then speaks UTF-8 or GB and wide characters, or
  // plain ASCII, whatever locale the program was started in, and nothing else about the
  // process changes. A GB locale that is not installed leaves plain ASCII.
  if (std::setlocale(LC_CTYPE, charset.locale.c_str()) == nullptr ||
      (charset.charset == ViewCharset::Gb && !IsGbCodeset(nl_langinfo(CODESET)))) {
    std::setlocale(LC_CTYPE, "C");
    charset.charset = ViewCharset::Ascii;
  }
  ArmRescue(outputFd);
  // Curses gets its own handles, so closing them leaves the caller's descriptors open.
  FILE* input = fdopen(dup(inputFd), "r");
  FILE* output = fdopen(dup(outputFd), "w");
  SCREEN* terminal = input && output ? newterm(nullptr, output, input) : nullptr;
  if (terminal == nullptr) {
    if (input) fclose(input);
    if (output) fclose(output);
    return nullptr;
  }
  return std::unique_ptr<CursesTerminalView>(
      new CursesTerminalView(inputFd, input, output, terminal, charset.charset));
}

CursesTerminalView::CursesTerminalView(int inputFd, FILE* input, FILE* output, screen* terminal,
                                       ViewCharset charset)
    : inputFd_(inputFd),
      input_(input),
      output_(output),
      terminal_(terminal),
      charset_(charset),
      alternateScreen_(HasCapability("smcup")) {
  // cbreak, not raw: Ctrl-C still ends the program in order and Ctrl-Z suspends it.
  cbreak();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);
  SetUpColours();
  ActivateRescue(alternateScreen_);
}

CursesTerminalView::~CursesTerminalView() {
  // Without a screen of its own the view would stay on the terminal under the prompt.
  if (!alternateScreen_ && drawnOnce_) {
    wattrset(stdscr, A_NORMAL);
    wclear(stdscr);
    wrefresh(stdscr);
  }
  endwin();
  DeactivateRescue();
  delscreen(terminal_);
  fclose(output_);
  fclose(input_);
}

void CursesTerminalView::SetUpColours() {
  if (!has_colors() || start_color() == ERR || COLORS < 8 || COLOR_PAIRS < 64) return;
  colours_ = COLORS >= 16 && COLOR_PAIRS > 8 * 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
  short foregrounds = colours_ == ColourDepth::Sixteen ? 16 : 8;
  fewPairs_ = COLOR_PAIRS <= 8 * foregrounds;
  for (short background = 0; background < 8; ++background) {
    for (short foreground = 0; foreground < foregrounds; ++foreground) {
      short pair = PairFor(foreground, background);
      if (pair != 0) init_pair(pair, foreground, background);
    }
  }
}

short CursesTerminalView::PairFor(short foreground, short background) const {
  short foregrounds = colours_ == ColourDepth::Sixteen ? 16 : 8;
  short index = background * foregrounds + foreground;
  if (!fewPairs_) return index + 1;
  // Pair 0 cannot be set: it is the terminal's own colours, which stand in for grey on
  // black, and black on black takes the pair that leaves free.
  if (index == COLOR_WHITE) return 0;
  if (index == 0) return COLOR_WHITE;
  return index;
}

CursesTerminalView::CellStyle CursesTerminalView::StyleOf(uint8_t attribute) const {
  int foreground = attribute & 0x0F;
  int background = attribute >> 4 & 0x07;
  bool bright = (foreground & 0x08) != 0;
  attr_t attributes = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
  short pair = 0;
  switch (colours_) {
    case ColourDepth::None:
      if (bright) attributes |= A_BOLD;
      if (background != 0) attributes |= A_REVERSE;
      break;
    case ColourDepth::Eight:
      if (bright) attributes |= A_BOLD;
      pair = PairFor(kCursesColour[foreground & 7], kCursesColour[background]);
      break;
    case ColourDepth::Sixteen:
      pair = PairFor(kCursesColour[foreground & 7] + (bright ? 8 : 0), kCursesColour[background]);
      break;
  }
  return CellStyle{attributes, pair};
}

void CursesTerminalView::PutGlyph(int row, int column, char32_t glyph, uint8_t attribute) {
  CellStyle style = StyleOf(attribute);
  wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, style.attributes, style.pair, nullptr);
  mvwadd_wch(stdscr, row, column, &cell);
}

void CursesTerminalView::PutAscii(int row, int column, AsciiGlyph glyph, uint8_t attribute) {
  CellStyle style = StyleOf(attribute);
  chtype character = glyph.lineDrawing ? NCURSES_ACS(glyph.character)
                                       : static_cast<chtype>(static_cast<uint8_t>(glyph.character));
  mvwaddch(stdscr, row, column, character | style.attributes | COLOR_PAIR(style.pair));
}

void CursesTerminalView::PutAsciiPair(int row, int column, int width,
                                      const std::array<AsciiGlyph, 2>& glyphs, uint8_t attribute) {
  for (int half = 0; half < 2 && column + half < width; ++half)
    PutAscii(row, column + half, glyphs[half], attribute);
}

bool CursesTerminalView::PutGbCharacter(int row, int column, int width, char32_t character,
                                        uint8_t attribute) {
  if (wcwidth(static_cast<wchar_t>(character)) != 2) character = Gb2312Alias(character);
  if (wcwidth(static_cast<wchar_t>(character)) != 2) return false;
  // Cut by the edge of a small terminal: a blank rather than half a character.
  PutGlyph(row, column, column + 1 < width ? character : U' ', attribute);
  return true;
}

// A GBK character in two adjacent cells is one Chinese character over both columns (a
// narrow one such as a Greek letter or a box line gets a blank or its line run on beside
// it; in plain ASCII box lines and a few symbols are drawn alike, the rest as a
// stand-in); every other byte is its cp437 glyph, and so is every byte of art.
void CursesTerminalView::DrawRow(int row) {
  int line = TerminalRow(row);
  if (line < 0) return;
  const uint8_t* cells = &shown_[row * kRowBytes];
  std::vector<bool> art = ArtCells(cells);
  int width = std::min(kColumns, COLS);
  bool ascii = charset_ != ViewCharset::Utf8;
  for (int column = 0; column < width;) {
    uint8_t byte = cells[column * 2];
    uint8_t attribute = cells[column * 2 + 1];
    std::optional<char32_t> chinese;
    if (column + 1 < kColumns && !art[column] && !art[column + 1])
      chinese = GbkPairToUnicode(byte, cells[column * 2 + 2]);
    int glyphWidth = chinese && !ascii ? wcwidth(static_cast<wchar_t>(*chinese)) : 0;
    if (chinese && charset_ == ViewCharset::Gb &&
        PutGbCharacter(line, column, width, *chinese, attribute)) {
      column += 2;
    } else if (chinese && ascii) {
      PutAsciiPair(line, column, width, Gb2312ToAscii(*chinese).value_or(kChineseStandIn),
                   attribute);
      column += 2;
    } else if (glyphWidth == 2) {
      // Cut by the edge of a small terminal: a blank rather than half a character.
      PutGlyph(line, column, column + 1 < width ? *chinese : U' ', attribute);
      column += 2;
    } else if (glyphWidth == 1) {
      PutGlyph(line, column, *chinese, attribute);
      if (column + 1 < width)
        PutGlyph(line, column + 1, SecondColumnOf(*chinese), cells[column * 2 + 3]);
      column += 2;
    } else if (ascii) {
      PutAscii(line, column, Cp437ToAscii(byte), attribute);
      column += 1;
    } else {
      PutGlyph(line, column, Cp437ToUnicode(byte), attribute);
      column += 1;
    }
  }
}

int CursesTerminalView::TerminalRow(int row) const {
  if (LINES >= kRows) return row;
  if (row == kRows - 1) return LINES - 1;
  int line = row - windowTop_;
  return line >= 0 && line < LINES - 1 ? line : -1;
}

bool CursesTerminalView::FollowCursor() {
  int top = 0;
  if (LINES < kRows) {
    int windowRows = LINES - 1;  // above the status row
    top = std::clamp(windowTop_, 0, kRows - 1 - windowRows);
    if (cursor_.row >= 0 && cursor_.row < kRows - 1) {
      if (cursor_.row < top) top = cursor_.row;
      if (cursor_.row >= top + windowRows) top = cursor_.row - windowRows + 1;
    }
  }
  bool moved = top != windowTop_;
  windowTop_ = top;
  return moved;
}

void CursesTerminalView::PlaceCursor() {
  int line = cursor_.row >= 0 && cursor_.row < kRows ? TerminalRow(cursor_.row) : -1;
  bool inside = line >= 0 && cursor_.column >= 0 && cursor_.column < std::min(kColumns, COLS);
  int shown = cursor_.visible && inside ? 1 : 0;
  if (shown != cursorShown_) {
    curs_set(shown);
    cursorShown_ = shown;
  }
  if (shown) wmove(stdscr, line, cursor_.column);
}

void CursesTerminalView::Draw(const ScreenImage& screen) {
  bool rowChanged[kRows] = {};
  bool anyChanged = !drawnOnce_;
  int rows = std::min<int>(kRows, screen.cells.size() / kRowBytes);
  for (int row = 0; row < rows; ++row) {
    auto source = screen.cells.subspan(row * kRowBytes, kRowBytes);
    uint8_t* shown = &shown_[row * kRowBytes];
    if (drawnOnce_ && std::equal(source.begin(), source.end(), shown)) continue;
    std::copy(source.begin(), source.end(), shown);
    rowChanged[row] = anyChanged = true;
  }
  Cursor cursor{screen.cursorRow, screen.cursorColumn, screen.cursorVisible};
  if (!anyChanged && cursor == cursor_) return;
  cursor_ = cursor;
  bool moved = FollowCursor();
  for (int row = 0; row < kRows; ++row) {
    if (rowChanged[row] || !drawnOnce_ || (moved && row < kRows - 1)) DrawRow(row);
  }
  drawnOnce_ = true;
  PlaceCursor();
  wrefresh(stdscr);
}

void CursesTerminalView::RedrawAll() {
  if (!drawnOnce_) return;
  FollowCursor();
  wclear(stdscr);
  for (int row = 0; row < kRows; ++row) DrawRow(row);
  PlaceCursor();
  wrefresh(stdscr);
}

std::optional<KeyStroke> CursesTerminalView::ReadKey() {
  while (pendingBytes_.empty()) {
    wint_t key = 0;
    bool asBytes = ReadsBytes(charset_);
    int kind = asBytes ? ReadByte(&key) : wget_wch(stdscr, &key);
    if (kind == ERR) return std::nullopt;
    if (kind == KEY_CODE_YES) {
      if (key == KEY_RESIZE) RedrawAll();
      if (auto stroke = SpecialKeyStroke(key)) return stroke;
      continue;
    }
    if (key < 0x80) return AsciiKeyStroke(key);
    if (charset_ == ViewCharset::Ascii) continue;  // no character of the wall's
    if (asBytes) return KeyStroke{static_cast<uint8_t>(key), 0};
    for (char byte : TypedGbk(static_cast<wchar_t>(key))) pendingBytes_.push_back(byte);
  }
  uint8_t byte = pendingBytes_.front();
  pendingBytes_.pop_front();
  return KeyStroke{byte, 0};
}

void CursesTerminalView::Beep() {
  beep();
}

std::string SettingsLeaveNoView(const Settings& settings, bool callerOnStdio) {
  if (settings.console == ConsoleSetting::None) return "PINBOD_CONSOLE=none turns it off";
  // The view is never drawn on the caller's line, nor its keys read from there.
  if (callerOnStdio) return "the caller's line is on standard input and output";
  return "";
}

SysopView OpenSysopView(const Settings& settings, bool callerOnStdio) {
  if (std::string off = SettingsLeaveNoView(settings, callerOnStdio); !off.empty())
    return {nullptr, off};
  if (!isatty(STDIN_FILENO)) return {nullptr, "standard input is not a terminal"};
  if (!isatty(STDOUT_FILENO)) return {nullptr, "standard output is not a terminal"};
  auto view = CursesTerminalView::Open(STDIN_FILENO, STDOUT_FILENO, SysopCharset(settings));
  if (view != nullptr) return {std::move(view), ""};
  std::string fault = CursesTerminalView::TerminalFault(STDOUT_FILENO);
  return {nullptr, fault.empty() ? "curses could not start on the terminal" : fault, true};
}

}  // namespace host
