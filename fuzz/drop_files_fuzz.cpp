// Every drop-file reader on an arbitrary file. The input's first byte picks the format's
// row (its value modulo the number of rows) and the node (the value divided by it, so
// DORINFO's nodes 0 to 19 and their letter names are reached); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/config/drop_file_formats.h"
#include "door/config/drop_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::ScratchDirectory;

constexpr size_t kFormatCount = std::size(door::kDropFileFormats);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDirectory directory;
  if (size == 0) return 0;
  const door::DropFileFormat& format = door::kDropFileFormats[data[0] % kFormatCount];
  uint8_t node = static_cast<uint8_t>(data[0] / kFormatCount);
  std::string fileName = door::ForNode(format.fileName, node);
  ScratchDirectory::Write(fileName, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  testing_support::TestDoor t;
  door::SessionConfig& s = t.door.config;
  s.control.bbsType = format.type;
  s.switches.nodeNumber = node;
  bool returned = false;
  t.machine.RunProgram([&] {
    door::ReadDropFile(t.door);
    returned = true;
  });
  // What ReadDropFile promises of every file it accepts.
  if (returned && int32_t{s.caller.minutesAllowed} > int32_t{s.control.maxTime}) __builtin_trap();
  return 0;
}
