#include "platform/host/utf8_caller_line.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cwchar>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/stream_line.h"

namespace host {
namespace {

// The caller's end of the line: what reached the wire, what waits for a flush, what the
// caller types.
struct Wire {
  std::string sent;
  std::string queued;
  std::deque<uint8_t> typed;
  int purges = 0;
  int sends = 0;   // calls with one byte
  int blocks = 0;  // calls with a block
};

class WireLine final : public Line {
 public:
  explicit WireLine(Wire& wire) : wire_(wire) {}
  std::optional<uint8_t> Receive() override {
    if (wire_.typed.empty()) return std::nullopt;
    uint8_t byte = wire_.typed.front();
    wire_.typed.pop_front();
    return byte;
  }
  bool ReceiveReady() override { return !wire_.typed.empty(); }
  void Send(uint8_t byte) override {
    ++wire_.sends;
    wire_.queued += static_cast<char>(byte);
  }
  void SendWhole(std::string_view bytes) override {
    ++wire_.blocks;
    wire_.queued += bytes;
  }
  void Flush() override { wire_.sent += std::exchange(wire_.queued, std::string()); }
  void DiscardOutput() override {
    wire_.queued.clear();
    ++wire_.purges;
  }
  void DiscardInput() override { wire_.typed.clear(); }
  size_t OutputPending() override { return wire_.queued.size(); }
  bool CarrierDetect() override { return true; }
  bool ClearToSend() override { return true; }
  void SetDataTerminalReady(bool) override {}
  void SetRate(uint32_t) override {}
  int ReadinessDescriptor() override { return -1; }

 private:
  Wire& wire_;
};

class Utf8CallerLineTest : public ::testing::Test {
 protected:
  void Send(std::string_view bytes) {
    for (char byte : bytes) line->Send(static_cast<uint8_t>(byte));
  }
  // What has reached the caller since the last look.
  std::string Received() { return std::exchange(wire.sent, std::string()); }
  // What the caller sees once the door waits for a key: it has flushed on every poll.
  std::string Shown(std::string_view bytes) {
    Send(bytes);
    line->Flush();
    line->Flush();
    return Received();
  }
  void Type(std::string_view bytes) {
    for (char byte : bytes) wire.typed.push_back(static_cast<uint8_t>(byte));
  }
  // Every byte the door can read now.
  std::string Keys() {
    std::string keys;
    while (auto byte = line->Receive()) keys += static_cast<char>(*byte);
    return keys;
  }

  Wire wire;
  std::unique_ptr<Utf8CallerLine> line =
      std::make_unique<Utf8CallerLine>(std::make_unique<WireLine>(wire), AmbiguousWidth::Narrow);
};

struct ByteCase {
  std::string_view what;
  std::string_view from;
  std::string_view to;
};

TEST_F(Utf8CallerLineTest, DoorBytesReachTheCallerAsUnicode) {
  const ByteCase cases[] = {
      {"text and control bytes", "Hi\r\n\a\b\t\x7F", "Hi\r\n\a\b\t\x7F"},
      {"a zero byte", std::string_view("\0", 1), std::string_view("\0", 1)},
      {"escape sequences", "\x1b[1;36;44m\x1b[2J\x1b[24;1f\x1b[K\x1b[!",
       "\x1b[1;36;44m\x1b[2J\x1b[24;1f\x1b[K\x1b[!"},
      {"Chinese", "\xD6\xD0\xCE\xC4 \xC7\xEB", "中文 请"},
      {"full-width letters", "\xA3\xC1\xA3\xC2", "ＡＢ"},
      // One column on a Unicode terminal: a blank keeps the pair's second column.
      {"narrow GB2312 characters", "\xA6\xC1\xA1\xB0|", "α “ |"},
      {"GBK beyond GB2312, trails in ASCII's range",
       "A\xE9\x46\x86\xB4\x88\xD2\xAB\x68"
       "B",
       "A镕喆堃玥B"},
      {"what input methods mean by A1A4 and A1AA", "\xA1\xA4\xA1\xAA", "· — "},
      // Words whose bytes all lie among code page 437's box lines are words.
      {"行行 ok", "\xD0\xD0\xD0\xD0 ok", "行行 ok"},
      {"种种", "\xD6\xD6\xD6\xD6\r\n", "种种\r\n"},
      {"我们热热闹闹", "\xCE\xD2\xC3\xC7\xC8\xC8\xC8\xC8\xC4\xD6\xC4\xD6\x1b[0m",
       "我们热热闹闹\x1b[0m"},
      // Art where a box byte is left without a trail.
      {"an odd line of box bytes", "\xC9\xCD\xCD\xCD\xBB", "╔═══╗"},
      {"an odd run of blocks", "\xB0\xB1\xB2", "░▒▓"},
      {"an even run with nothing in a row pairs up", "\xC9\xCD\xCD\xBB", "赏突"},
      {"a colour change does not end a run", "\xBA\x1b[30;40m\xDB\xDB ", "║\x1b[30;40m██ "},
      {"a cursor move does", "\xDB\xDB\x1b[1C\xDB", "圹\x1b[1C█"},
      {"colour between a character's halves", "\xD6\x1b[0m\xD0!", "\x1b[0m中!"},
      {"code page 437 outside runs", "\x80\xA0\xFF", "Çá\u00A0"},
      {"a lone byte of a run", "\xAF \xB3 \xF8", "» │ °"},
      {"a pair GBK leaves empty", "\xAA\xA1", "¬í"},
      {"a pair GBK leaves empty takes its trail along", "\xAF\xD6\xD0", "»╓╨"},
  };
  for (const ByteCase& c : cases) EXPECT_EQ(Shown(c.from), c.to) << c.what;
}

TEST_F(Utf8CallerLineTest, CallerUtf8ReachesTheDoorAsGbk) {
  const ByteCase cases[] = {
      {"text and control bytes", "ab\r\x1b[A\x08\x7F", "ab\r\x1b[A\x08\x7F"},
      {"Chinese", "中文，好", "\xD6\xD0\xCE\xC4\xA3\xAC\xBA\xC3"},
      {"letters GB2312 has", "αé", "\xA6\xC1\xA8\xA6"},
      {"characters GBK lacks", "€😀한・x", "????x"},
      {"GBK beyond GB2312", "朱镕基·张三——好",
       "\xD6\xEC\xE9\x46\xBB\xF9\xA1\xA4\xD5\xC5\xC8\xFD\xA1\xAA\xA1\xAA\xBA\xC3"},
      {"a stray continuation byte", "\x80x", "x"},
      {"a character cut short by a letter", "\xE4\xB8x", "x"},
      {"a character cut short by another", "\xE4\xE4\xB8\xAD", "\xD6\xD0"},
      {"overlong forms", "\xC0\xAF\xC1\xBF\xE0\x80\xAF\xF0\x80\x80\xAFx", "x"},
      {"a surrogate", "\xED\xA0\x80x", "x"},
      {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80x", "x"},
      {"bytes never in UTF-8", "\xFE\xFFx", "x"},
  };
  for (const ByteCase& c : cases) {
    Type(c.from);
    EXPECT_EQ(Keys(), c.to) << c.what;
  }
}

// The door erases a whole Chinese character at one Backspace (the combination with the
// door's line input is tested there), so a Backspace passes as one key.
TEST_F(Utf8CallerLineTest, ABackspaceIsOneKey) {
  const ByteCase cases[] = {
      {"after a Chinese character", "中\b", "\xD6\xD0\b"},
      {"back over text", "a中\b\b\b", "a\xD6\xD0\b\b\b"},
      {"after a character GBK lacks", "€\b", "?\b"},
      {"nothing typed", "\b", "\b"},
      {"DEL", "中\x7F", "\xD6\xD0\x7F"},
  };
  for (const ByteCase& c : cases) {
    line =
        std::make_unique<Utf8CallerLine>(std::make_unique<WireLine>(wire), AmbiguousWidth::Narrow);
    Type(c.from);
    EXPECT_EQ(Keys(), c.to) << c.what;
  }
}

TEST_F(Utf8CallerLineTest, ACharacterSplitAcrossReadsWaitsUntilWhole) {
  Type("\xE4");
  EXPECT_FALSE(line->ReceiveReady());
  Type("\xB8");
  EXPECT_FALSE(line->ReceiveReady());
  EXPECT_EQ(line->Receive(), std::nullopt);
  Type("\xAD");
  EXPECT_TRUE(line->ReceiveReady());
  EXPECT_EQ(Keys(), "\xD6\xD0");
}

TEST_F(Utf8CallerLineTest, AsciiIsAKeyAtOnce) {
  Type("a\xE4");
  EXPECT_TRUE(line->ReceiveReady());
  EXPECT_EQ(line->Receive(), 'a');
  EXPECT_FALSE(line->ReceiveReady());  // the rest of the character is still to come
}

TEST_F(Utf8CallerLineTest, DiscardedInputTakesAHalfCharacterAlong) {
  Type("中");
  EXPECT_EQ(Keys(), "\xD6\xD0");
  Type("\xE4\xB8");
  EXPECT_FALSE(line->ReceiveReady());
  line->DiscardInput();
  Type("\xADx\b\b");
  EXPECT_EQ(Keys(), "x\b\b");
}

TEST_F(Utf8CallerLineTest, AnEchoedCharacterGoesOutWhole) {
  // ReadLine echoes each byte of a key; the FOSSIL flushes whenever the door polls.
  Type("中");
  for (int half = 0; half < 2; ++half) {
    line->Flush();
    line->Flush();
    std::optional<uint8_t> byte = line->Receive();
    ASSERT_TRUE(byte);
    line->Flush();
    line->Send(*byte);
  }
  line->Flush();
  line->Flush();
  EXPECT_EQ(Received(), "中");
}

TEST_F(Utf8CallerLineTest, ALeadWaitsWhileAKeyIsWaiting) {
  Send("\xD6");
  Type("x");
  line->Flush();
  line->Flush();
  EXPECT_EQ(Received(), "");
  EXPECT_EQ(Keys(), "x");
  line->Flush();
  EXPECT_EQ(Received(), "");  // the key's echo might still bring the trail
  line->Flush();
  EXPECT_EQ(Received(), "╓");
}

TEST_F(Utf8CallerLineTest, ALeadWithoutTrailGoesOutOnTheNextFlush) {
  Send("\xD6");
  line->Flush();
  EXPECT_EQ(Received(), "");
  line->Flush();
  EXPECT_EQ(Received(), "╓");
}

TEST_F(Utf8CallerLineTest, AFlushSendsAnEvenRunAtOnce) {
  Send("\xD6\xD0");
  line->Flush();
  EXPECT_EQ(Received(), "中");
  // Chinese, then a lead: the pair goes, the lead waits for its trail.
  Send("\xC7\xEB\xD6");
  line->Flush();
  EXPECT_EQ(Received(), "请");
  Send("\xD0");
  line->Flush();
  EXPECT_EQ(Received(), "中");
}

TEST_F(Utf8CallerLineTest, AnOddRunWaitsForOneMoreFlush) {
  // Lines if it has ended, Chinese if a trail is on its way.
  const ByteCase cases[] = {
      {"ended", "", "░▒▓"},
      {"continued", "\xA1", "氨病"},
  };
  for (const ByteCase& c : cases) {
    Send("\xB0\xB1\xB2");
    line->Flush();
    EXPECT_EQ(Received(), "") << c.what;
    EXPECT_EQ(Shown(c.from), c.to) << c.what;
  }
}

TEST_F(Utf8CallerLineTest, HeldBytesCountAsPendingOutput) {
  EXPECT_EQ(line->OutputPending(), 0u);
  Send("\xD6\xD0");
  EXPECT_EQ(line->OutputPending(), 2u);
  EXPECT_EQ(wire.queued, "");
  Send(" ");
  EXPECT_EQ(line->OutputPending(), std::string("中 ").size());  // decided, in the next block
  line->Flush();
  EXPECT_EQ(Received(), "中 ");
  EXPECT_EQ(line->OutputPending(), 0u);
  // A lead held over a flush is still to be sent; the next flush sends it.
  Send("\xD6");
  line->Flush();
  EXPECT_EQ(line->OutputPending(), 1u);
  line->Flush();
  EXPECT_EQ(line->OutputPending(), 0u);
}

// The line is handed blocks, not a call a byte, and never a character cut.
TEST_F(Utf8CallerLineTest, TheLineGetsBlocks) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line \xD6\xD0\r\n";  // line 中
  EXPECT_EQ(Shown(text), [] {
    std::string shown;
    for (int i = 0; i < 100; ++i) shown += "line 中\r\n";
    return shown;
  }());
  EXPECT_EQ(wire.sends, 0);
  EXPECT_LE(wire.blocks, 6);  // 1000 bytes in blocks of 256
}

TEST_F(Utf8CallerLineTest, APurgeDropsHeldBytesToo) {
  Send("A\xD6\xD0\xD6");
  line->DiscardOutput();
  EXPECT_EQ(wire.purges, 1);
  EXPECT_EQ(line->OutputPending(), 0u);
  EXPECT_EQ(Shown("\xD0!"), "╨!");  // the trail alone: its lead was purged
}

TEST_F(Utf8CallerLineTest, AnUnfinishedColourChangeIsNotLost) {
  Send("\xDB\xDB\x1b[1;3");
  line->Flush();
  line->Flush();
  Send("1m");
  line->Flush();
  EXPECT_EQ(Received(), "圹\x1b[1;31m");
}

TEST_F(Utf8CallerLineTest, ALongRunGoesOutBeforeItEnds) {
  std::string han;
  for (int i = 0; i < 500; ++i) han += "\xBA\xBA";
  Send(han);
  EXPECT_FALSE(wire.queued.empty());
  line->Flush();
  std::string expected;
  for (int i = 0; i < 500; ++i) expected += "汉";
  EXPECT_EQ(Received(), expected);
}

// A long box line goes out as lines once it shows it cannot be text.
TEST_F(Utf8CallerLineTest, ALongLineOfBoxBytesIsArtOnceItEnds) {
  std::string line(255, '\xCD');
  std::string expected;
  for (size_t i = 0; i < line.size(); ++i) expected += "═";
  EXPECT_EQ(Shown(line + " "), expected + " ");
}

TEST_F(Utf8CallerLineTest, HeldBytesGoOutWhenTheLineCloses) {
  Send("\xC7");
  line->Flush();
  line.reset();
  EXPECT_EQ(Received(), "╟");
}

// A driver's block call hands the line the program's buffer as it lies: wherever a block
// ends, inside a character, a colour change or an art stretch, the caller sees what the
// same bytes sent one by one show.
TEST_F(Utf8CallerLineTest, BlocksCutAnywhereShowAsTheirBytesOneByOne) {
  const std::string_view screens[] = {
      "\xD6\xD0\xCE\xC4 \xC7\xEB\r\n",             // 中文 请
      "\xD6\x1b[0m\xD0!",                          // a colour change between the halves
      "\xBA\x1b[30;40m\xDB\xDB \xC9\xCD\xCD\xBB",  // art, then an even run of box bytes
      "\xC9\xCD\xCD\xCD\xBB\r\n",                  // an odd line of box bytes: art
      "A\xE9\x46\x86\xB4 \xAA\xA1\xAF\xD6\xD0",    // trails in ASCII's range, empty pairs
      "\xDB\xDB\x1b[1;31m\x1b[2J\x80\xFF",         // a colour change ending a run, then not
  };
  for (std::string_view screen : screens) {
    std::string oneByOne = Shown(screen);
    for (size_t cut = 0; cut <= screen.size(); ++cut) {
      line->SendWhole(screen.substr(0, cut));
      line->SendWhole(screen.substr(cut));
      line->Flush();
      line->Flush();
      EXPECT_EQ(Received(), oneByOne) << "cut after " << cut << " bytes of " << screen;
    }
  }
}

// A status call asks the line underneath once; a key is ready once the caller's
// character is whole.
TEST_F(Utf8CallerLineTest, AStatusCallSeesWholeCharactersOnly) {
  Type("\xE4\xB8");
  EXPECT_FALSE(line->ReadStatus().receiveReady);
  Type("\xAD");
  Line::Status status = line->ReadStatus();
  EXPECT_TRUE(status.receiveReady);
  EXPECT_TRUE(status.carrierDetect);
  EXPECT_FALSE(status.outputQueued);
  EXPECT_EQ(Keys(), "\xD6\xD0");
  Send("\xD6");  // held: output is queued
  EXPECT_TRUE(line->ReadStatus().outputQueued);
}

// Whether `bytes` is whole UTF-8: no character cut at either end.
bool WholeUtf8(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<uint8_t>(bytes[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    i += length;
  }
  return true;
}

// A host that decodes every write on its own, as some BBS relays do: on a packet socket
// each write arrives as one packet.
TEST(Utf8CallerLineWritesTest, NoWriteEndsInsideACharacter) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  {
    Utf8CallerLine line(std::make_unique<StreamLine>(ends[0], ends[0], true),
                        AmbiguousWidth::Narrow);
    for (int cell = 0; cell < 3000; ++cell) line.Send(0xDB);  // 圹 a pair, three bytes each
    line.Flush();
  }
  std::vector<std::string> writes;
  pollfd polled{ends[1], POLLIN, 0};
  while (poll(&polled, 1, 0) > 0) {
    char packet[65536];
    ssize_t size = read(ends[1], packet, sizeof packet);
    if (size <= 0) break;
    writes.emplace_back(packet, static_cast<size_t>(size));
  }
  close(ends[1]);
  ASSERT_GT(writes.size(), 1u);
  size_t total = 0;
  for (const std::string& written : writes) {
    EXPECT_TRUE(WholeUtf8(written)) << "a write of " << written.size() << " bytes";
    total += written.size();
  }
  EXPECT_EQ(total, 1500u * 3);
}

// Columns a terminal advances for UTF-8 text, escape sequences and line ends left out.
class Columns {
 public:
  Columns() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
  ~Columns() {
    if (locale_ != nullptr) freelocale(locale_);
  }
  bool available() const { return locale_ != nullptr; }
  int Of(std::string_view utf8) const {
    locale_t previous = uselocale(locale_);
    int columns = 0;
    std::mbstate_t state{};
    for (size_t i = 0; i < utf8.size();) {
      if (utf8[i] == '\x1b') {
        i = SequenceEnd(utf8, i);
        continue;
      }
      wchar_t character = 0;
      size_t length = std::mbrtowc(&character, &utf8[i], utf8.size() - i, &state);
      if (length == 0 || length > utf8.size()) return -1;
      if (character >= L' ') columns += wcwidth(character);
      i += length;
    }
    uselocale(previous);
    return columns;
  }
  // The cells a door line takes: a byte each.
  static int OfDoorBytes(std::string_view bytes) {
    int columns = 0;
    for (size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        i = SequenceEnd(bytes, i);
        continue;
      }
      if (static_cast<uint8_t>(bytes[i++]) >= ' ') ++columns;
    }
    return columns;
  }

 private:
  static size_t SequenceEnd(std::string_view text, size_t escape) {
    size_t end = escape + 2;
    while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
    return end + 1;
  }
  locale_t locale_;
};

std::string ReadNodeFile(const std::string& name) {
  std::ifstream file(std::string(PINBOD_NODE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(Utf8CallerLineTest, ShippedScreensKeepTheirFramesAndColumns) {
  Columns columns;
  if (!columns.available()) GTEST_SKIP() << "no C.UTF-8 locale";
  for (const char* name : {"pinbod.ans", "hqwrbg.ans"}) {
    std::string screen = ReadNodeFile(name);
    ASSERT_FALSE(screen.empty()) << name;
    std::string shown = Shown(screen);
    // GB2312's box lines and symbols are one column wide in Unicode: a line with a
    // rightward arm runs on through its second column, so frames join; the others keep
    // a blank there.
    EXPECT_NE(shown.find("┏━━━"), std::string::npos) << name;
    EXPECT_NE(shown.find("━━┓ "), std::string::npos) << name;
    EXPECT_NE(shown.find("┗━━━"), std::string::npos) << name;
    EXPECT_NE(shown.find("━━┛ "), std::string::npos) << name;
    EXPECT_NE(shown.find("┃ "), std::string::npos) << name;
    EXPECT_NE(shown.find("■ "), std::string::npos) << name;
    EXPECT_NE(shown.find("￣￣￣"), std::string::npos) << name;
    EXPECT_NE(shown.find("电子留言板"), std::string::npos) << name;
    EXPECT_EQ(shown.find("圹"), std::string::npos) << name;  // code page 437 blocks as Chinese
    // Line by line, as many columns as the door's bytes.
    size_t from = 0;
    size_t shownFrom = 0;
    while (from < screen.size()) {
      size_t to = std::min(screen.find('\n', from), screen.size());
      size_t shownTo = std::min(shown.find('\n', shownFrom), shown.size());
      std::string_view doorLine = std::string_view(screen).substr(from, to - from);
      std::string_view shownLine = std::string_view(shown).substr(shownFrom, shownTo - shownFrom);
      EXPECT_EQ(columns.Of(shownLine), Columns::OfDoorBytes(doorLine)) << name << ": " << shownLine;
      from = to + 1;
      shownFrom = shownTo + 1;
    }
  }
}

TEST_F(Utf8CallerLineTest, ShippedScreensInBlocksShowAsTheirBytesOneByOne) {
  for (const char* name : {"pinbod.ans", "hqwrbg.ans"}) {
    std::string screen = ReadNodeFile(name);
    ASSERT_FALSE(screen.empty()) << name;
    std::string oneByOne = Shown(screen);
    for (size_t block : {1, 2, 3, 7, 80, 255, 256, 4096}) {
      for (size_t at = 0; at < screen.size(); at += block)
        line->SendWhole(std::string_view(screen).substr(at, block));
      line->Flush();
      line->Flush();
      EXPECT_EQ(Received(), oneByOne) << name << " in blocks of " << block;
    }
  }
}

}  // namespace
}  // namespace host
