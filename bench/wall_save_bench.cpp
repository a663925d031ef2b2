// A save on a full wall, as the write path does it once the caller says Y: lock the wall,
// look the caller up again, write the next wall to "temp.dat", flush it to the disk and
// let it take the wall's place. The wall holds 20 entries; a new caller pushes the
// oldest out, a caller already on it rewrites the own entry. The node directory is a
// scratch one under $TMPDIR (default /tmp), so the disk is that file system's.
// Each repetition is one save; the median of the repetitions is the figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/state/door.h"
#include "platform/host/clock.h"
#include "platform/pc/machine.h"
#include "wall/wall_file.h"

namespace {

constexpr int kRepetitions = 40;

wall::WallEntry Entry(const std::string& name) {
  wall::WallEntry entry;
  entry.name = name;
  entry.date = "12-22-26";
  entry.time = "10:30";
  entry.place = "Elsewhere";
  for (int line = 0; line < wall::kLineCount; ++line)
    entry.lines[line] = name + " writes line " + std::to_string(line + 1) + " of the entry";
  return entry;
}

// A scratch node directory holding a full wall of Caller 1 .. Caller 20, the current
// directory while it lives.
class ScratchNode {
 public:
  ScratchNode() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/pinbod-save.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::ofstream wall(std::string(wall::kWallFileName), std::ios::binary);
    for (int number = 1; number <= wall::kEntriesKept; ++number) {
      wall::EntryBytes bytes = wall::EncodeEntry(Entry("Caller " + std::to_string(number)));
      wall.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  ScratchNode(const ScratchNode&) = delete;
  ScratchNode& operator=(const ScratchNode&) = delete;
  ~ScratchNode() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_, previous_;
};

// `callerOf(n)` names the caller of the n-th save: its last name is what the wall finds.
template <typename CallerOf>
void SaveOnFullWall(benchmark::State& state, CallerOf callerOf) {
  ScratchNode node;
  host::SystemClock clock;
  pc::Machine machine(clock, nullptr);
  door::Door door(machine, door::Program{"bench", door::SysopKeyTable::Standard});
  int saves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    door.config.caller.userFirstName = "Caller";
    door.config.caller.userLastName = callerOf(saves++);
    wall::WallEntry entry = Entry(wall::CallerName(door));
    // What W does before the caller types is not the save's time.
    wall::WallFile file(door.pc.files());
    wall::CallerLookup lookup;
    int error = 0;
    int status = machine.RunProgram([&] { error = wall::PrepareSave(door, file, lookup).error; });
    state.ResumeTiming();
    if (status == 0 && error == 0)
      status = machine.RunProgram([&] { error = wall::SaveEntry(door, file, entry).error; });
    if (status != 0 || error != 0) state.SkipWithError("the save failed");
  }
  if (std::filesystem::file_size(wall::kWallFileName) != wall::kEntrySize * wall::kEntriesKept)
    state.SkipWithError("the wall is no longer full");
  state.SetLabel("under 5 ms");  // the goal
}

void Register(const char* name, void (*run)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, run)
      ->Iterations(1)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

int registered = [] {
  Register("save on a full wall of 20, a new caller (fsync included)", [](benchmark::State& s) {
    SaveOnFullWall(s, [](int n) { return std::to_string(100 + n); });
  });
  Register("save on a full wall of 20, a caller rewriting the own entry (fsync included)",
           [](benchmark::State& s) { SaveOnFullWall(s, [](int) { return std::string("10"); }); });
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
