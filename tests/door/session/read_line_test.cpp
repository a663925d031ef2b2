// Line input's editing and limits: Backspace and DEL, GB2312 pairs kept whole, and the
// same from the sysop's keyboard and through a UTF-8 caller's line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "door/session/terminal.h"
#include "platform/host/utf8_caller_line.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::ScriptedLine;
using testing_support::TestDoor;

std::string Times(int count, const std::string& text) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

const std::string kZhong = "\xd6\xd0";  // 中
const std::string kWen = "\xce\xc4";    // 文
const std::string kQing = "\xc7\xeb";   // 请
const std::string kBo = "\xb0\xfe";     // 剥
const std::string kEraseOne = "\b \b";
const std::string kEraseTwo = "\b\b  \b\b";

struct LineCase {
  const char* what;
  std::string typed;  // up to and without the Enter
  size_t longest;
  std::string line;  // what ReadLine returns
  std::string echo;  // what the typing shows, before the line end
};

const LineCase kLineCases[] = {
    {"DEL erases like Backspace",
     "ab\x7f"
     "c",
     255, "ac", "ab" + kEraseOne + "c"},
    {"Backspace over a pair takes both bytes and columns", kZhong + kWen + "\bX", 255, kZhong + "X",
     kZhong + kWen + kEraseTwo + "X"},
    {"DEL over a pair", kZhong + kWen + "\x7f", 255, kZhong, kZhong + kWen + kEraseTwo},
    {"back over ASCII, then a pair, then nothing", kZhong + "a\b\b\b", 255, "",
     kZhong + "a" + kEraseOne + kEraseTwo},
    // '1' is no trail byte: the lead before it is half a character.
    {"a lead byte with no trail after it is dropped",
     "\xb3"
     "1\b\b",
     255, "", "1" + kEraseOne},
    {"a lone lead byte at Enter is dropped", "ab\xb3", 255, "ab", "ab"},
    {"Backspace takes back a half character, and only that", "a\xb3\b", 255, "a", "a"},
    {"a pair is echoed once it is whole", "\xb3\b" + kZhong, 255, kZhong, kZhong},
    {"a byte above the lead bytes is no lead", "\xff\xa1\b", 255, "\xff", "\xff"},
    // 玥 is AB68: its trail is the letter h.
    {"a trail byte in ASCII's range is half of its character", "\xab\x68\b", 255, "",
     "\xab\x68" + kEraseTwo},
    {"a cursor key is no text", "ab\x1b[Dc", 255, "abc", "abc"},
    {"a cursor key in application mode", "\x1bOAx\x1bOD", 255, "x", "x"},
    {"a cursor key with modifiers", "a\x1b[1;5Cb\x1b[3~", 255, "ab", "ab"},
    {"a function key of the Linux console", "\x1b[[Ax", 255, "x", "x"},
    {"a bracketed paste keeps its text only", "\x1b[200~hi\x1b[201~", 255, "hi", "hi"},
    {"a lone ESC is dropped, the key after it taken", "\x1b\x1bxy", 255, "xy", "xy"},
    {"a sequence cut short by a key that cannot end it",
     "\x1b[1\x02"
     "a",
     255, ".a", ".a"},
    {"an ESC sequence does not eat a pair after it", "\x1b[" + kZhong, 255, kZhong, kZhong},
    {"control bytes stand as dots, TAB as typed", "\x02\t\x80", 255, ".\t.", ".\t."},
    {"a dot for a control byte takes room like any byte", Times(80, "x") + "\x02", 80,
     Times(80, "x"), Times(80, "x")},
    {"ASCII stops at the limit", Times(85, "x"), 80, Times(80, "x"), Times(80, "x")},
    {"pairs stop at the limit", Times(41, kQing), 80, Times(40, kQing), Times(40, kQing)},
    {"a pair that would straddle the limit is refused whole", "a" + Times(40, kQing) + "b", 80,
     "a" + Times(39, kQing) + "b", "a" + Times(39, kQing) + "b"},
    {"room made by Backspace takes a pair again", "a" + Times(40, kQing) + "\b" + kZhong, 80,
     "a" + Times(38, kQing) + kZhong, "a" + Times(39, kQing) + kEraseTwo + kZhong},
    // FEh on its own would fit in the last byte, but it is the refused lead's trail.
    {"the trail of a refused pair goes with it", Times(79, "x") + kBo + "z", 80,
     Times(79, "x") + "z", Times(79, "x") + "z"},
    {"the ASCII-range trail of a refused pair goes with it", Times(79, "x") + "\xe9\x46z", 80,
     Times(79, "x") + "z", Times(79, "x") + "z"},
    {"ReadLine's own limit with ASCII", Times(300, "x"), 255, Times(255, "x"), Times(255, "x")},
    {"ReadLine's own limit with a pair straddling it", "ab" + Times(127, kQing) + "c", 255,
     "ab" + Times(126, kQing) + "c", "ab" + Times(126, kQing) + "c"},
};

TEST(ReadLine, EditsAndLimitsFromTheCaller) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    t.ConnectCaller();
    t.caller.Type(c.typed + "\r");
    EXPECT_EQ(door::ReadLine(t.door, c.longest), c.line);
    EXPECT_EQ(t.TakeSent(), c.echo + "\r\n");
  }
}

// The sysop's keys reach the line from the local keyboard (the view turns its Backspace
// and DEL into BS); the echo goes to both sides alike.
TEST(ReadLine, EditsAndLimitsFromTheSysopsKeyboard) {
  const LineCase cases[] = {
      {"Backspace over a pair", kZhong + kWen + "\bX", 255, kZhong + "X",
       kZhong + kWen + kEraseTwo + "X"},
      {"a pair straddling the limit", "a" + Times(40, kQing), 80, "a" + Times(39, kQing),
       "a" + Times(39, kQing)},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    t.console().SetWindow(1, 1, 80, 24);
    t.ConnectCaller();
    t.TypeLocal(c.typed + "\r");
    EXPECT_EQ(door::ReadLine(t.door, c.longest), c.line);
    EXPECT_EQ(t.TakeSent(), c.echo + "\r\n");
    // On the local screen the erased columns are blank again.
    std::string shown = (c.line + "  ").substr(0, 80);
    EXPECT_EQ(t.ScreenText(1, 1, static_cast<int>(shown.size())), shown);
  }
}

// CR, CR LF and a lone LF each end one line, from either side, and the key after the last
// line is the next key.
TEST(ReadLine, EveryShapeOfLineEndEndsOneLine) {
  for (std::string end : {"\r", "\r\n", "\n"}) {
    for (bool local : {false, true}) {
      SCOPED_TRACE((local ? "sysop, end " : "caller, end ") + testing::PrintToString(end));
      TestDoor t;
      t.ConnectCaller();
      std::string typed = "l1" + end + end.substr(end.size() - 1) + "l3" + end + "Y";
      if (local)
        t.TypeLocal(typed);
      else
        t.caller.Type(typed);
      EXPECT_EQ(door::ReadLine(t.door), "l1");
      EXPECT_EQ(door::ReadLine(t.door), "");
      EXPECT_EQ(door::ReadLine(t.door), "l3");
      EXPECT_EQ(door::GetKey(t.door), 'Y');
      EXPECT_EQ(t.TakeSent(), "l1\r\n\r\nl3\r\n");
    }
  }
}

TEST(ReadLine, AStackedCommandIsCutAtAPairBoundaryToo) {
  TestDoor t;
  t.ConnectCaller();
  t.door.keyInput.stackedInput = "a" + Times(40, kQing) + ";b";
  EXPECT_EQ(door::ReadLine(t.door, 80), "a" + Times(39, kQing));
  EXPECT_EQ(t.TakeSent(), "a" + Times(39, kQing) + "\r\n");
  EXPECT_EQ(t.door.keyInput.stackedInput, "b");
}

// A UTF-8 terminal sends one Backspace (or DEL) for a Chinese character and shows it in
// two columns: the door erases the pair at once, and the erasing echo is right there too.
TEST(ReadLine, ThroughAUtf8CallersLine) {
  const struct {
    const char* what;
    std::string typed;
    size_t longest;
    std::string line, echo;
  } cases[] = {
      {"Backspace over a character", "中文\bX", 255, kZhong + "X", "中文" + kEraseTwo + "X"},
      {"DEL over a character", "中文\x7fX", 255, kZhong + "X", "中文" + kEraseTwo + "X"},
      {"back over all of it", "a中\b\b\bb", 255, "b", "a中" + kEraseTwo + kEraseOne + "b"},
      {"a character GB2312 lacks is one byte", "€\b", 255, "", "?" + kEraseOne},
      {"a control byte is one", "中\x02\b\b", 255, "", "中." + kEraseOne + kEraseTwo},
      {"a character straddling the limit", "a" + Times(40, "请"), 80, "a" + Times(39, kQing),
       "a" + Times(39, "请")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    t.ConnectCaller();
    auto wire = std::make_unique<ScriptedLine>();
    ScriptedLine& caller = *wire;
    host::Utf8CallerLine line(std::move(wire), host::AmbiguousWidth::Narrow);
    t.machine.AttachLine(1, &line);
    caller.Type(c.typed + "\r");
    EXPECT_EQ(door::ReadLine(t.door, c.longest), c.line);
    line.Flush();  // the line end may still wait in the UTF-8 line's block
    EXPECT_EQ(caller.TakeSent(), c.echo + "\r\n");
  }
}

}  // namespace
