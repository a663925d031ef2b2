#include "platform/host/curses_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/charset.h"

namespace host {
namespace {

using std::chrono::steady_clock;
// The waits end as soon as what they wait for is there, so only a failing test takes this long.
constexpr auto kPatience = std::chrono::seconds(5);

// Environment variables changed for one test and put back afterwards.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    // Backwards, so that a variable set more than once ends on its oldest value: after "vt100" and
    // then "linux", the last entry holds "vt100" and an earlier one the value from before the
    // test, which must be applied last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first, it->second);
  }
  // A value of nullopt removes the variable, which is not the same as setting it to "". The old
  // value is copied into a string first, because the pointer from getenv need not outlast the
  // change.
  void Set(const std::string& name, std::optional<std::string> value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Apply(name, value);
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A terminal curses knows well, of the size the pseudo-terminal reports.
void UseTestTerminal(ScopedEnvironment& environment) {
  environment.Set("TERM", "xterm-256color");
  // curses prefers these two to the size the terminal reports, so values inherited from a shell
  // would upset the tests that depend on rows and columns.
  environment.Set("LINES", std::nullopt);
  environment.Set("COLUMNS", std::nullopt);
}

// A pseudo-terminal in the place of the sysop's terminal: the view runs on the slave
// side; the master side is the terminal itself, where the test types and reads.
class PseudoTerminal {
 public:
  // The two zeros are the size in pixels. ADD_FAILURE and not an assertion, because a fatal
  // assertion returns from its function, which a constructor does not allow.
  PseudoTerminal(int rows, int columns) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
  }
  ~PseudoTerminal() {
    close(slave_);
    close(master_);
  }
  int master() const { return master_; }
  int slave() const { return slave_; }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Changes only the size the kernel reports; the test raises SIGWINCH itself to tell the view.
  void Resize(int rows, int columns) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Reads what the terminal is sent, on a thread of its own so that the view never waits
// on a full pseudo-terminal.
class TerminalReceiver {
 public:
  explicit TerminalReceiver(PseudoTerminal& terminal)
      : terminal_(terminal), reader_([this] { ReadUntilStopped(); }) {}
  ~TerminalReceiver() {
    // The thread looks at the flag again after at most 20 ms of silence, the timeout of its poll,
    // so the join is short. It must end while the descriptors are still open: declare a receiver
    // after its terminal.
    stop_ = true;
    reader_.join();
  }
  // Everything sent since the last call. A marker written behind it shows when it is all in.
  std::string Take() {
    // The marker goes straight to the slave, past curses, so it does not enter the picture curses
    // keeps of the screen. The terminal hands bytes on in order, so what the view had written
    // before it has been read once it shows.
    constexpr std::string_view kMarker = "<<all in>>";
    EXPECT_EQ(write(terminal_.slave(), kMarker.data(), kMarker.size()),
              static_cast<ssize_t>(kMarker.size()));
    std::unique_lock lock(mutex_);
    size_t end = std::string::npos;
    // The condition runs with the lock held and leaves the marker's position in `end`, which
    // therefore still fits the buffer after the wait.
    bool arrived = arrived_.wait_until(lock, steady_clock::now() + kPatience, [&] {
      end = received_.find(kMarker);
      return end != std::string::npos;
    });
    if (!arrived) {
      ADD_FAILURE() << "the terminal output did not arrive";
      return std::exchange(received_, {});
    }
    // From "abc<<all in>>d" the caller gets "abc" and the 13 bytes up to the end of the marker go;
    // "d" stays for the next call.
    std::string output = received_.substr(0, end);
    received_.erase(0, end + kMarker.size());
    return output;
  }

 private:
  void ReadUntilStopped() {
    while (!stop_) {
      pollfd ready{terminal_.master(), POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      char buffer[4096];
      ssize_t length = read(terminal_.master(), buffer, sizeof buffer);
      if (length <= 0) continue;
      std::lock_guard lock(mutex_);
      received_.append(buffer, length);
      arrived_.notify_all();
    }
  }

  PseudoTerminal& terminal_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;
  std::atomic<bool> stop_ = false;
  // Must stay last: the thread starts as this member is built and uses those above.
  std::thread reader_;
};

// What a terminal makes of the bytes it is sent.
struct TerminalOutput {
  std::vector<std::string> sequences;  // escape sequences, whole
  std::string text;                    // everything else but cursor motions
  std::string strayControls;           // control bytes outside any sequence
};

// Walks the bytes once. At an ESC, `end` is moved just behind the sequence, or set to 0 when it is
// cut short or of an unknown kind; that ESC then counts as a stray control and the bytes after it
// as text. "\x1b[31mA" gives the sequence "\x1b[31m" and the text "A".
TerminalOutput Interpret(std::string_view bytes) {
  TerminalOutput output;
  for (size_t i = 0; i < bytes.size();) {
    uint8_t byte = bytes[i];
    if (byte == 0x1B && i + 1 < bytes.size()) {
      size_t end = i + 1;
      uint8_t kind = bytes[end++];
      if (kind == '[') {  // CSI: parameters, intermediates, one final byte
        while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
        bool final = end < bytes.size() && bytes[end] >= 0x40 && bytes[end] <= 0x7E;
        end = final ? end + 1 : 0;
      } else if (kind == ']') {  // OSC, ended by BEL or ESC backslash
        size_t bell = bytes.find('\a', end);
        size_t st = bytes.find("\x1b\\", end);
        // The nearer terminator wins. A missing one is npos, the largest size_t; it is passed on
        // without adding 1 or 2, which would wrap it round to a small number and make it win.
        end = std::min(bell == std::string_view::npos ? bell : bell + 1,
                       st == std::string_view::npos ? st : st + 2);
        if (end == std::string_view::npos) end = 0;
      } else if (kind == '(' || kind == ')') {  // character set designation
        // One more byte names the set: "\x1b(0", the switch to line drawing, is three bytes long.
        end = end < bytes.size() ? end + 1 : 0;
      } else if (kind < 0x30 || kind > 0x7E) {
        end = 0;
      }
      if (end != 0) {
        output.sequences.emplace_back(bytes.substr(i, end - i));
        i = end;
        continue;
      }
    }
    if (byte < 0x20 || byte == 0x7F) {
      // Carriage return, line feed, backspace and tab only move the cursor, and curses uses them
      // for that, so they are neither text nor stray.
      if (std::string_view("\r\n\b\t").find(byte) == std::string_view::npos) {
        output.strayControls += static_cast<char>(byte);
      }
    } else {
      output.text += static_cast<char>(byte);
    }
    ++i;
  }
  return output;
}

// The characters of UTF-8 text; nothing when it is not well-formed.
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string characters;
  for (size_t i = 0; i < text.size();) {
    uint8_t lead = text[i];
    // The high bits of the first byte give the length: 110 for two bytes, 1110 for three, 11110
    // for four. A continuation byte in this place matches none of them and fails the whole text.
    int length = lead < 0x80       ? 1
                 : lead >> 5 == 6  ? 2
                 : lead >> 4 == 14 ? 3
                 : lead >> 3 == 30 ? 4
                                   : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    // The mask keeps the payload bits of the first byte. For 请, E8 AF B7, the length is 3 and the
    // mask 0x0F, which leaves 8; the next two bytes add six bits each, 0x2F and 0x37, and the
    // result is 0x8BF7.
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      uint8_t next = text[i + k];
      if ((next & 0xC0) != 0x80) return std::nullopt;
      character = character << 6 | (next & 0x3F);
    }
    characters += character;
    i += length;
  }
  return characters;
}

// The parameters of all select-graphic-rendition sequences ("\x1b[...m").
std::set<std::string> SgrParameters(const TerminalOutput& output) {
  std::set<std::string> parameters;
  for (const std::string& sequence : output.sequences) {
    if (sequence.size() < 3 || sequence[1] != '[' || sequence.back() != 'm') continue;
    std::string list = sequence.substr(2, sequence.size() - 3);
    // "\x1b[97;44m" gives "97" and "44". The loop also runs with `start` at the very end, so the
    // bare "\x1b[m" gives one empty parameter.
    for (size_t start = 0; start <= list.size();) {
      size_t end = std::min(list.find(';', start), list.size());
      parameters.insert(list.substr(start, end - start));
      start = end + 1;
    }
  }
  return parameters;
}

std::string Utf8(std::u32string_view characters) {
  std::string utf8;
  for (char32_t character : characters) utf8 += EncodeUtf8(character);
  return utf8;
}

// The PC text screen: grey-on-black blanks unless written.
struct PcScreen {
  // 25 rows of 80 cells, row after row, two bytes a cell: the character, then its attribute.
  std::array<uint8_t, 4000> cells;
  PcScreen() {
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
  }
  void Put(int row, int column, std::string_view bytes, uint8_t attribute = 0x07) {
    for (char byte : bytes) {
      // Row 1, column 2 is cell 82, with its character at 164 and its attribute at 165. Text that
      // passes column 79 runs on into the next row, and at() throws behind the last cell.
      size_t at = (row * 80 + column++) * 2;
      cells.at(at) = byte;
      cells.at(at + 1) = attribute;
    }
  }
  ScreenImage Image(bool cursorVisible = false, int row = 0, int column = 0) const {
    return ScreenImage{cells, row, column, cursorVisible};
  }
};

class CursesViewTest : public ::testing::Test {
 protected:
  // The variables are set first, because curses looks up TERM as the view opens. A fatal failure
  // here keeps the test body from running with a null view.
  void SetUp() override {
    UseTestTerminal(environment_);
    view_ = CursesTerminalView::Open(terminal_.slave(), terminal_.slave());
    ASSERT_NE(view_, nullptr);
  }

  TerminalOutput DrawAndInterpret(const PcScreen& screen) {
    view_->Draw(screen.Image());
    return Interpret(received_.Take());
  }

  // The keys that arrive for `typed`, up to `count` of them.
  std::vector<std::pair<int, int>> KeysFor(std::string_view typed, size_t count) {
    terminal_.Type(typed);
    std::vector<std::pair<int, int>> keys;
    // ReadKey gives nothing while no key is ready, so the loop waits for input between tries, 20
    // ms at most, and then asks again even if none came. At the deadline it returns the keys so
    // far, and the caller's comparison fails instead of the test hanging.
    auto deadline = steady_clock::now() + kPatience;
    while (keys.size() < count && steady_clock::now() < deadline) {
      if (auto key = view_->ReadKey()) {
        keys.emplace_back(key->ascii, key->scan);
        continue;
      }
      pollfd ready{view_->InputDescriptor(), POLLIN, 0};
      poll(&ready, 1, 20);
    }
    return keys;
  }

  // Members go from the bottom up: the view closes while the receiver still empties the terminal,
  // and the variables are put back at the very end.
  ScopedEnvironment environment_;
  PseudoTerminal terminal_{25, 80};
  TerminalReceiver received_{terminal_};
  std::unique_ptr<CursesTerminalView> view_;  // last: gives the terminal back first
};

TEST_F(CursesViewTest, EveryByteShowsAsItsGlyphAndNoneAsAControl) {
  PcScreen screen;
  for (int byte = 0; byte < 256; ++byte) {
    // Forty bytes a row, in every second column: the blank between them keeps two high bytes from
    // pairing up as a GB2312 character. 0x9B, which is 155, lands in row 3, column 70.
    screen.Put(byte / 40, byte % 40 * 2, std::string(1, static_cast<char>(byte)));
  }
  // Sent as they are, these bytes would clear the terminal, set its title and change its colour.
  // They have to come out as pictures, ESC as ←, BEL as • and 0x9B as ¢, with the letters between
  // them as plain text.
  screen.Put(10, 0,
             "\x1b[2J\x07\x1b]0;title\x07\x9b"
             "31m");
  DrawAndInterpret(PcScreen());  // curses clears the terminal once, at its first drawing
  TerminalOutput output = DrawAndInterpret(screen);

  EXPECT_EQ(output.strayControls, "");
  std::optional<std::u32string> text = DecodeUtf8(output.text);
  ASSERT_TRUE(text.has_value()) << "not UTF-8";
  for (char32_t character : *text) {
    EXPECT_FALSE(character >= 0x80 && character < 0xA0) << "C1 control " << int(character);
  }
  // Starts at 1 because byte 0 shows as the same blank as 0x20.
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_NE(text->find(Cp437ToUnicode(byte)), std::u32string::npos) << "byte " << byte;
  }
  EXPECT_NE(output.text.find(Utf8(U"←[2J•←]0;title•¢31m")), std::string::npos);
  for (const std::string& sequence : output.sequences) {
    EXPECT_EQ(sequence.find("2J"), std::string::npos) << "the screen's own clear got through";
    EXPECT_EQ(sequence.find("title"), std::string::npos) << "the screen's own title got through";
  }
}

TEST_F(CursesViewTest, Gb2312PairsShowAsChineseOverTwoColumns) {
  PcScreen screen;
  screen.Put(0, 0,
             "\xC7\xEB\xC7\xF3"
             "A");  // 请求 then A in column 4
  // 0xAA leads a row that GB2312 leaves empty, so the two bytes fall back to ¬ and í, one column
  // each.
  screen.Put(1, 0,
             "B\xAA\xA1"
             "C");            // not a GB2312 character: two cp437 glyphs
  // The last cell of row 2 and the first of row 3 are neighbours in the array and could pair up if
  // rows were ignored. The count of two ╟ below shows that each stands alone.
  screen.Put(2, 79, "\xC7");  // half a pair at the end of a row
  screen.Put(3, 0, "\xC7");   // ... which does not pair across rows
  TerminalOutput output = DrawAndInterpret(screen);

  EXPECT_NE(output.text.find(Utf8(U"请求A")), std::string::npos);
  EXPECT_NE(output.text.find(Utf8(U"B¬íC")), std::string::npos);
  EXPECT_EQ(output.text.find(Utf8(U"请请")), std::string::npos);
  std::optional<std::u32string> text = DecodeUtf8(output.text);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(std::count(text->begin(), text->end(), U'╟'), 2);  // 0xC7 in cp437
}

// Unicode draws GB2312's box lines one column wide: a rightward line runs on through the
// second column, so frames join; other narrow characters keep a blank there.
TEST_F(CursesViewTest, Gb2312FramesJoinOverTheirTwoColumns) {
  PcScreen screen;
  // Each character fills two columns: "┏━", "━━", "┓ " and "α ", and then X in column 8, which
  // together read "┏━━━┓ α X".
  screen.Put(0, 0, "\xA9\xB3\xA9\xA5\xA9\xB7\xA6\xC1X");  // ┏━┓α then X
  screen.Put(1, 0, "\xA9\xB0\xA9\xA4\xA9\xC8X");          // ┌─┤ then X
  TerminalOutput output = DrawAndInterpret(screen);

  EXPECT_NE(output.text.find(Utf8(U"┏━━━┓ α X")), std::string::npos) << output.text;
  EXPECT_NE(output.text.find(Utf8(U"┌───┤ X")), std::string::npos) << output.text;
}

TEST_F(CursesViewTest, PcColoursBecomeTerminalColours) {
  struct ColourCase {
    uint8_t attribute;
    std::set<std::string> sgr;  // on a 256-colour terminal
  };
  // The low four bits are the foreground, the next three the background and the top one is blink.
  // PC and terminal number red and blue the other way round: in 0x4E the background 4 is red,
  // which a terminal calls 1, hence 41, and the foreground 14 is bright yellow, hence 93.
  const ColourCase cases[] = {
      {0x1F, {"97", "44"}},  // bright white on blue
      {0x4E, {"93", "41"}},  // yellow on red
      {0x02, {"32", "40"}},  // green on black
      {0x31, {"34", "46"}},  // blue on cyan
      {0x85, {"5", "35"}},   // blinking magenta
  };
  PcScreen screen;
  // Takes the opening sequences and the first full drawing out of the way, so that each set below
  // comes from redrawing the one cell at row 5, column 5.
  DrawAndInterpret(screen);
  for (const ColourCase& c : cases) {
    screen.Put(5, 5, "X", c.attribute);
    std::set<std::string> sgr = SgrParameters(DrawAndInterpret(screen));
    for (const std::string& parameter : c.sgr) {
      EXPECT_TRUE(sgr.count(parameter))
          << "attribute " << int{c.attribute} << " lacks " << parameter;
    }
  }
}

TEST_F(CursesViewTest, DrawsOnlyWhatChanged) {
  PcScreen screen;
  for (int row = 0; row < 25; ++row) screen.Put(row, 0, std::string(80, 'a' + row % 26));
  // Takes what opening sent, so that `full` measures the drawing alone. The same image drawn again
  // must then send nothing.
  std::string first = received_.Take();
  view_->Draw(screen.Image());
  std::string full = received_.Take();
  view_->Draw(screen.Image());
  EXPECT_EQ(received_.Take(), "");

  screen.Put(12, 40, "\x01");
  view_->Draw(screen.Image());
  std::string change = received_.Take();
  EXPECT_NE(change.find(Utf8(U"☺")), std::string::npos);
  // A cursor motion and the three bytes of ☺ fit well within 64 bytes; repainting 25 rows does
  // not.
  EXPECT_LT(change.size(), 64u) << "redrew " << change.size() << " bytes of " << full.size();
}

TEST_F(CursesViewTest, CursorIsShownOrHiddenAsTheScreenSays) {
  PcScreen screen;
  view_->Draw(screen.Image(false));
  EXPECT_NE(received_.Take().find("\x1b[?25l"), std::string::npos);
  view_->Draw(screen.Image(true, 5, 10));
  EXPECT_NE(received_.Take().find("\x1b[?25h"), std::string::npos);
  // The position is the same as in the drawing before, so the sequence can only come from the
  // changed visibility.
  view_->Draw(screen.Image(false, 5, 10));
  EXPECT_NE(received_.Take().find("\x1b[?25l"), std::string::npos);
}

TEST_F(CursesViewTest, SmallerTerminalShowsWhatFits) {
  PcScreen screen;
  screen.Put(2, 0, "VISIBLE");
  screen.Put(2, 60, "OFFSIDE");
  screen.Put(20, 0, "BELOW");
  screen.Put(3, 39, "\xC7\xEB");  // 请 across the new right edge
  view_->Draw(screen.Image());
  received_.Take();

  // Columns 0 to 39 and 10 rows remain. 请 begins in column 39 and would need column 40 too, so it
  // may not appear at all.
  terminal_.Resize(10, 40);
  raise(SIGWINCH);  // the kernel signals only the pseudo-terminal's own processes
  // No key is typed, but by the time this returns the view has redrawn itself for the new size,
  // without a call of Draw.
  EXPECT_FALSE(view_->ReadKey().has_value());
  TerminalOutput redrawn = Interpret(received_.Take());
  EXPECT_NE(redrawn.text.find("VISIBLE"), std::string::npos);
  EXPECT_EQ(redrawn.text.find("OFFSIDE"), std::string::npos);
  EXPECT_EQ(redrawn.text.find("BELOW"), std::string::npos);
  EXPECT_EQ(redrawn.text.find(Utf8(U"请")), std::string::npos);

  screen.Put(20, 0, "AGAIN");
  screen.Put(4, 0, "INSIDE");
  TerminalOutput changed = DrawAndInterpret(screen);
  EXPECT_NE(changed.text.find("INSIDE"), std::string::npos);
  EXPECT_EQ(changed.text.find("AGAIN"), std::string::npos);
}

TEST_F(CursesViewTest, KeysArriveAsThePcKeyboardReportsThem) {
  struct KeyCase {
    std::string_view typed;
    std::vector<std::pair<int, int>> keys;  // ascii, scan
  };
  const KeyCase cases[] = {
      {"\x1bOP", {{0, 59}}},                                                  // F1
      {"\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",  // F2-F10
       {{0, 60}, {0, 61}, {0, 62}, {0, 63}, {0, 64}, {0, 65}, {0, 66}, {0, 67}, {0, 68}}},
      {"\x1b[23~", {{0, 133}}},                // F11
      {"\x1b[24~", {{0, 134}}},                // F12
      {"\x1bOA\x1bOB", {{0, 72}, {0, 80}}},    // Up, Down
      {"\x1bOD\x1bOC", {{0, 75}, {0, 77}}},    // Left, Right
      {"\x1bOH\x1bOF", {{0, 71}, {0, 79}}},    // Home, End
      {"\x1b[5~\x1b[6~", {{0, 73}, {0, 81}}},  // PgUp, PgDn
      {"\x1b[2~\x1b[3~", {{0, 82}, {0, 83}}},  // Ins, Del
      {"\r", {{13, 0}}},
      {"\x7f\b", {{8, 0}, {8, 0}}},  // both kinds of Backspace
      {"\x1b", {{27, 0}}},           // Esc on its own
      {"aZ ~", {{'a', 0}, {'Z', 0}, {' ', 0}, {'~', 0}}},
      {"请", {{0xC7, 0}, {0xEB, 0}}},
      {"镕·—", {{0xE9, 0}, {0x46, 0}, {0xA1, 0}, {0xA4, 0}, {0xA1, 0}, {0xAA, 0}}},
      {"😀z", {{'?', 0}, {'z', 0}}},  // not in GBK: a mark where it stood
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
    EXPECT_EQ(KeysFor(c.typed, c.keys.size()), c.keys);
    EXPECT_FALSE(view_->ReadKey().has_value());
  }
}

TEST(CursesViewOpenTest, OnlyOneViewAtATimeAndOnlyOnAKnownTerminal) {
  ScopedEnvironment environment;
  UseTestTerminal(environment);
  PseudoTerminal terminal(25, 80);
  TerminalReceiver received(terminal);
  {
    auto view = CursesTerminalView::Open(terminal.slave(), terminal.slave());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(CursesTerminalView::Open(terminal.slave(), terminal.slave()), nullptr);
  }
  EXPECT_NE(CursesTerminalView::Open(terminal.slave(), terminal.slave()), nullptr);
  // The view opened above was a temporary and closed at the end of its statement, so the null
  // below is due to the terminal type and not to a view that is still open.
  environment.Set("TERM", "no-such-terminal");
  EXPECT_EQ(CursesTerminalView::Open(terminal.slave(), terminal.slave()), nullptr);
}

TEST(CursesViewOpenTest, SysopViewIsOffWhenSetSoOrWithoutATerminal) {
  Settings off;
  off.console = ConsoleSetting::None;
  EXPECT_EQ(OpenSysopView(off, false).view, nullptr);

  // Text still in stdio's buffer has to go to the real output before the descriptor points to
  // /dev/null.
  std::fflush(stdout);
  int savedOutput = dup(STDOUT_FILENO);
  int nowhere = open("/dev/null", O_WRONLY);
  ASSERT_GE(dup2(nowhere, STDOUT_FILENO), 0);
  close(nowhere);
  // Results are kept in variables and judged after the output is put back: a failed assertion in
  // between would report to /dev/null and return with it still in place. Where the output is a
  // terminal after all, no view is opened on it.
  bool outputIsTerminal = isatty(STDOUT_FILENO);
  std::unique_ptr<TerminalView> view =
      outputIsTerminal ? nullptr : OpenSysopView(Settings{}, false).view;
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  ASSERT_FALSE(outputIsTerminal);
  EXPECT_EQ(view, nullptr);
}

TEST(CursesViewOpenTest, ATerminalCursesCannotAddressHasNoView) {
  struct TerminalCase {
    std::optional<std::string> type;
    std::string fault;
  };
  const TerminalCase cases[] = {
      {std::nullopt, "TERM is not set"},
      {"", "TERM is not set"},
      {"no-such-terminal", "curses does not know the terminal type TERM=no-such-terminal"},
      {"dumb", "the terminal type TERM=dumb cannot move the cursor"},
      {"vt100", ""},
      {"linux", ""},
      {"xterm-256color", ""},
  };
  ScopedEnvironment environment;
  UseTestTerminal(environment);
  PseudoTerminal terminal(25, 80);
  TerminalReceiver received(terminal);
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.type.value_or("(unset)"));
    environment.Set("TERM", c.type);
    EXPECT_EQ(CursesTerminalView::TerminalFault(terminal.slave()), c.fault);
    // Each view closes at the end of its round, or the next Open would give null for a reason that
    // has nothing to do with TERM.
    auto view = CursesTerminalView::Open(terminal.slave(), terminal.slave());
    EXPECT_EQ(view == nullptr, !c.fault.empty());
  }
}

TEST(CursesViewOpenTest, ViewFollowsTheLocaleUnlessTheSettingSaysUtf8) {
  struct LocaleCase {
    std::optional<std::string> all, characterType, language;
    std::string setting;
    ViewCharset charset;
  };
  const LocaleCase cases[] = {
      {"C.UTF-8", std::nullopt, std::nullopt, "auto", ViewCharset::Utf8},
      {std::nullopt, std::nullopt, "C.UTF-8", "auto", ViewCharset::Utf8},
      {std::nullopt, std::nullopt, std::nullopt, "auto", ViewCharset::Ascii},
      {"C", std::nullopt, "C.UTF-8", "auto", ViewCharset::Ascii},
      {std::nullopt, "POSIX", "C.UTF-8", "auto", ViewCharset::Ascii},
      {std::nullopt, "C.UTF-8", "C", "auto", ViewCharset::Utf8},
      {"xx_NOWHERE.UTF-8", std::nullopt, std::nullopt, "auto", ViewCharset::Ascii},  // missing
      {"C", std::nullopt, std::nullopt, "utf8", ViewCharset::Utf8},
      {std::nullopt, std::nullopt, std::nullopt, "utf8", ViewCharset::Utf8},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.all.value_or("-") + " " + c.characterType.value_or("-") + " " +
                 c.language.value_or("-") + " " + c.setting);
    ScopedEnvironment environment;
    environment.Set("LC_ALL", c.all);
    environment.Set("LC_CTYPE", c.characterType);
    environment.Set("LANG", c.language);
    Settings settings;
    settings.consoleCharset = c.setting;
    EXPECT_EQ(SysopCharset(settings).charset, c.charset);
  }
}

// A terminal of fewer rows than the PC's: the status row on its last row, the rows above
// it moving with the cursor.
TEST(CursesViewSmallTerminalTest, StatusRowStaysAndTheRowsAboveFollowTheCursor) {
  ScopedEnvironment environment;
  UseTestTerminal(environment);
  PseudoTerminal terminal(24, 80);
  TerminalReceiver received(terminal);
  auto view = CursesTerminalView::Open(terminal.slave(), terminal.slave());
  ASSERT_NE(view, nullptr);
  PcScreen screen;
  // Numbered from 100 so that all names are equally long and none is part of another, as "Row1"
  // would be of "Row10".
  for (int row = 0; row < 24; ++row) screen.Put(row, 0, "Row" + std::to_string(100 + row));
  screen.Put(24, 0, "STATUS-ROW");
  struct Step {
    int cursorRow;
    std::vector<std::string> shown, hidden;
  };
  // With the status row on the last of 24 rows, 23 are left for the PC's rows 0 to 23. Cursor row
  // 0 shows 0 to 22, so Row123 is out of sight; cursor row 23 moves the window to 1 to 23 and
  // Row100 leaves. Row 12 lies inside that window, so it stays.
  const Step steps[] = {
      {0, {"Row100", "Row122", "STATUS-ROW"}, {"Row123"}},
      {23, {"Row123"}, {"Row100"}},  // one row down: curses scrolls the rest
      {12, {}, {"Row100"}},          // in sight already: nothing moves
      {0, {"Row100"}, {"Row123"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.cursorRow);
    view->Draw(screen.Image(true, step.cursorRow, 6));
    TerminalOutput output = Interpret(received.Take());
    for (const std::string& text : step.shown)
      EXPECT_NE(output.text.find(text), std::string::npos) << text;
    for (const std::string& text : step.hidden)
      EXPECT_EQ(output.text.find(text), std::string::npos) << text;
  }
  // Columns 7 to 9 hold the "ROW" of "STATUS-ROW". The change must reach the terminal although the
  // PC's row 24 is beyond its height.
  screen.Put(24, 7, "XYZ");
  view->Draw(screen.Image(true, 0, 6));
  EXPECT_NE(Interpret(received.Take()).text.find("XYZ"), std::string::npos);
}

// Without an alternate screen the view would stay on the terminal under the shell's
// prompt: it clears what it drew as it ends.
TEST(CursesViewOpenTest, ATerminalWithoutAnAlternateScreenIsClearedAtTheEnd) {
  // Leaving an alternate screen brings the shell's text back by itself, so the xterm must not be
  // cleared.
  const std::pair<std::string, bool> cases[] = {
      {"vt100", true}, {"linux", true}, {"xterm-256color", false}};
  ScopedEnvironment environment;
  UseTestTerminal(environment);
  for (const auto& [type, cleared] : cases) {
    SCOPED_TRACE(type);
    environment.Set("TERM", type);
    PseudoTerminal terminal(25, 80);
    TerminalReceiver received(terminal);
    auto view = CursesTerminalView::Open(terminal.slave(), terminal.slave());
    ASSERT_NE(view, nullptr);
    PcScreen screen;
    screen.Put(24, 0, "STATUS-ROW");
    view->Draw(screen.Image());
    // The first drawing clears the terminal too, so its output has to be gone before `end` is
    // searched for a clear.
    received.Take();
    view.reset();
    std::string end = received.Take();
    // Cursor home, then an erase either to the end or of the whole screen: terminal types differ
    // in how they clear.
    EXPECT_EQ(end.find("\x1b[H\x1b[J") != std::string::npos ||
                  end.find("\x1b[H\x1b[2J") != std::string::npos,
              cleared)
        << testing::PrintToString(end);
  }
}

// Where the locale is not UTF-8 a terminal may take bytes 80h-9Fh for controls: the view
// sends plain ASCII, curses' line drawing and a stand-in for Chinese.
TEST(CursesViewOpenTest, PlainAsciiViewSendsNoByteAbove7Fh) {
  ScopedEnvironment environment;
  UseTestTerminal(environment);
  PseudoTerminal terminal(25, 80);
  TerminalReceiver received(terminal);
  auto view =
      CursesTerminalView::Open(terminal.slave(), terminal.slave(), {ViewCharset::Ascii, "C"});
  ASSERT_NE(view, nullptr);
  PcScreen screen;
  for (int byte = 0; byte < 256; ++byte)
    screen.Put(byte / 40, byte % 40 * 2, std::string(1, static_cast<char>(byte)));
  screen.Put(10, 0,
             "\xC7\xEB\xC7\xF3"
             "A \x9B \x9C \x9D");              // 请求A, then three glyphs on their own
  screen.Put(11, 0, "\xC4\xC4\xC4\xC4\xC4 ");  // a line that cannot be text: ─────
  // GB2312's frames and shadows: ┏━┓■ and ┃◆┃, ┗━┛ then ￣
  screen.Put(12, 0, "\xA9\xB3\xA9\xA5\xA9\xB7\xA1\xF6X");
  screen.Put(13, 0, "\xA9\xA7\xA1\xF4\xA9\xA7X");
  screen.Put(14, 0, "\xA9\xBB\xA9\xA5\xA9\xBF\xA3\xFEX");
  view->Draw(PcScreen().Image());
  received.Take();
  view->Draw(screen.Image());
  std::string output = received.Take();
  for (unsigned char byte : output) EXPECT_LT(byte, 0x80) << "byte " << int{byte};
  TerminalOutput interpreted = Interpret(output);
  EXPECT_EQ(interpreted.strayControls, "");
  EXPECT_NE(interpreted.text.find("[][]A"), std::string::npos);
  EXPECT_NE(interpreted.text.find("qqqqq"), std::string::npos);
  // xterm has no solid block among its line drawing: curses draws '#' for it.
  EXPECT_NE(interpreted.text.find("lqqqk ##X"), std::string::npos) << interpreted.text;
  EXPECT_NE(interpreted.text.find("x ` x X"), std::string::npos) << interpreted.text;
  EXPECT_NE(interpreted.text.find("mqqqj ooX"), std::string::npos) << interpreted.text;
  EXPECT_NE(std::find(interpreted.sequences.begin(), interpreted.sequences.end(), "\x1b(0"),
            interpreted.sequences.end())
      << "no line drawing";
}

// The program dies or calls exit() with the view open: the terminal gets its modes back
// and leaves the curses screen.
TEST(CursesViewRescueTest, TerminalIsRestoredOnEveryWayOut) {
  struct WayOut {
    const char* name;
    void (*end)();
    bool bySignal;
    int code;
  };
  const WayOut ways[] = {
      {"fatal signal", [] { raise(SIGSEGV); }, true, SIGSEGV},
      {"abort", [] { std::abort(); }, true, SIGABRT},
      {"exit", [] { std::exit(3); }, false, 3},
  };
  ScopedEnvironment environment;
  UseTestTerminal(environment);
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    PseudoTerminal terminal(25, 80);
    termios before{};
    ASSERT_EQ(tcgetattr(terminal.slave(), &before), 0);
    // The child inherits stdio's buffers and would write their contents a second time when it
    // leaves through exit().
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      prctl(PR_SET_DUMPABLE, 0);  // no core file
      auto view = CursesTerminalView::Open(terminal.slave(), terminal.slave());
      // _exit runs no exit handlers. Its codes 99, for a view that did not open, and 98, for a way
      // out that returned, differ from the 3 the exit case expects.
      if (view == nullptr) _exit(99);
      view->Draw(PcScreen().Image(false));
      way.end();
      _exit(98);
    }

    std::string output;
    int status = 0;
    bool ended = false;
    auto deadline = steady_clock::now() + kPatience;
    // Reads until the terminal is quiet, asks whether the child has ended, and polls once more
    // before leaving, so the last bytes are not missed. The reading also keeps the child from
    // blocking on a full terminal. The parent's own slave descriptor stays open, so the master
    // reports no hang-up when the child is gone.
    for (;;) {
      pollfd ready{terminal.master(), POLLIN, 0};
      if (poll(&ready, 1, 20) > 0) {
        char buffer[4096];
        ssize_t length = read(terminal.master(), buffer, sizeof buffer);
        if (length > 0) output.append(buffer, length);
        continue;
      }
      if (ended) break;  // and everything it wrote has been read
      ended = waitpid(child, &status, WNOHANG) == child;
      if (!ended && steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child did not end";
      }
    }

    if (way.bySignal) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      // Restoring the terminal must not swallow the signal: the parent still has to see the child
      // die of it.
      EXPECT_EQ(WTERMSIG(status), way.code);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), way.code);
    }
    EXPECT_NE(output.find("\x1b[?1049h"), std::string::npos) << "curses never started";
    EXPECT_NE(output.rfind("\x1b[?1049l"), std::string::npos) << "still on the curses screen";
    // The last cursor sequence decides. The child's drawing asked for a hidden cursor, so one that
    // shows it has to follow.
    size_t shown = output.rfind("\x1b[?25h");
    ASSERT_NE(shown, std::string::npos) << "cursor never shown";
    size_t hidden = output.rfind("\x1b[?25l");
    EXPECT_TRUE(hidden == std::string::npos || shown > hidden) << "cursor left hidden";
    termios after{};
    // The modes belong to the terminal, not to the child, so they can be read here after its end.
    // These flags include echo and line-by-line input, which a shell's user would miss at once.
    ASSERT_EQ(tcgetattr(terminal.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
  }
}

}  // namespace
}  // namespace host
