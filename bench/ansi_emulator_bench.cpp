// Throughput of the local ANSI interpreter: a 1 MiB stream of ANSI screens (text, SGR
// colours, cursor moves, line clears) fed the way the output primitives feed it, in texts
// of at most 255 bytes, and the display benchmark's screen fed a line at a time, onto
// the session window (columns 1-80, rows 1-24).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/screen/ansi_emulator.h"
#include "door/state/door.h"
#include "platform/host/clock.h"
#include "platform/pc/machine.h"

namespace {

class StillClock final : public host::Clock {
 public:
  host::DateTime Now() override { return {2026, 12, 22, 10, 30, 0, 0}; }
  int64_t Milliseconds() override { return 0; }
  void Wait(int, std::span<const int>) override {}
};

constexpr size_t kStreamBytes = 1 << 20;
constexpr size_t kMaxText = 255;

// A deterministic mix, screen after screen, like a door's menus and art: each screen is
// cleared, drawn line by line within 79 columns and ends with a line end at row 24 (one
// scroll). With `wrapLines` the lines run on past column 80 instead and the window
// scrolls on most of them, like a long listing.
std::string MakeStream(bool wrapLines) {
  static constexpr std::string_view kWords[] = {
      "Welcome", "to",  "the", "wall",  "of", "messages,", "caller!",
      "Press",   "[Q]", "to",  "quit,", "or", "any",       "key",
      "to",      "go",  "on.", "Node",  "1",  "online:",   "ORVAN",
  };
  static constexpr std::string_view kColours[] = {
      "\x1b[0m",  "\x1b[1;33m", "\x1b[0;36m",   "\x1b[1;37;44m", "\x1b[0;31;40m",
      "\x1b[32m", "\x1b[1;35m", "\x1b[0;1;34m", "\x1b[5;31m",    "\x1b[0;30;47m",
  };
  std::string stream;
  stream.reserve(kStreamBytes + 512);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  while (stream.size() < kStreamBytes) {
    stream += "\x1b[2J\x1b[0m";
    for (int row = 1; row <= 24 && stream.size() < kStreamBytes; ++row) {
      size_t column = 1;
      switch (next(4)) {
        case 0:
          column = 1 + next(20);
          stream += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
          break;
        case 1:
          stream += "\x1b[s\x1b[2A\x1b[2B\x1b[4C\x1b[1D\x1b[u\x1b[3C";
          column = 4;
          break;
        default:
          break;
      }
      const size_t end = wrapLines ? 100 : 79;
      for (;;) {
        std::string_view word = kWords[next(std::size(kWords))];
        bool tab = next(8) == 0;
        size_t after = column + word.size();
        after = tab ? (after / 8 + 1) * 8 : after + 1;
        if (after > end) break;
        if (next(3) == 0) stream += kColours[next(std::size(kColours))];
        stream += word;
        stream += tab ? '\t' : ' ';
        column = after;
      }
      if (next(5) == 0) stream += "\x1b[K";
      stream += "\r\n";
    }
  }
  stream.resize(kStreamBytes);
  return stream;
}

// The screen the display benchmark sends: lines of 70 printable bytes, each in its own SGR
// colour, ended by CR LF, so every line scrolls the window.
std::string MakeColouredLines() {
  std::string printable;
  for (int c = 0x21; c < 0x7F; ++c) printable += static_cast<char>(c);
  printable += printable;
  std::string stream;
  stream.reserve(kStreamBytes + 128);
  for (int n = 0; stream.size() < kStreamBytes; ++n) {
    stream += "\x1b[" + std::to_string(n % 2) + ";" + std::to_string(31 + n % 7) + "m";
    stream += printable.substr(n % 94, 70) + "\r\n";
  }
  stream.resize(kStreamBytes);
  return stream;
}

// Fed as `pieceEnd` cuts it: texts of at most 255 bytes, or a line at a time as the
// display shows a file.
template <typename PieceEnd>
void Feed(benchmark::State& state, const std::string& stream, PieceEnd pieceEnd) {
  StillClock clock;
  pc::Machine machine(clock, nullptr);
  door::Door door(machine, door::Program{"bench", door::SysopKeyTable::Standard});
  machine.console().SetWindow(1, 1, 80, 24);
  door::ResetAnsiEmulation(door.ansi);
  for (auto _ : state) {
    std::string_view rest = stream;
    while (!rest.empty()) {
      size_t piece = pieceEnd(rest);
      door::EmulateAnsiText(door.ansi, door.pc.console(), rest.substr(0, piece));
      rest.remove_prefix(piece);
    }
    benchmark::DoNotOptimize(machine.video().screen().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(stream.size()));
}

size_t TextPiece(std::string_view rest) {
  return std::min(rest.size(), kMaxText);
}

size_t LinePiece(std::string_view rest) {
  size_t lineFeed = rest.find('\n');
  return lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1;
}

void BM_EmulateAnsiText(benchmark::State& state) {
  Feed(state, MakeStream(false), TextPiece);
}
BENCHMARK(BM_EmulateAnsiText)->Unit(benchmark::kMillisecond);

// The same mix with long lines: most of the time goes to the console's scrolling.
void BM_EmulateAnsiTextScrolling(benchmark::State& state) {
  Feed(state, MakeStream(true), TextPiece);
}
BENCHMARK(BM_EmulateAnsiTextScrolling)->Unit(benchmark::kMillisecond);

// The display's 1 MiB screen, a line at a time.
void BM_EmulateAnsiTextColouredLines(benchmark::State& state) {
  Feed(state, MakeColouredLines(), LinePiece);
}
BENCHMARK(BM_EmulateAnsiTextColouredLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
