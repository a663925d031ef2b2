// Every drop-file reader on an arbitrary file. The input's first byte picks the format
// (its value modulo the number of formats) and, for RBBS, the node (the value divided by
// it, so nodes 0 to 19 and their letter names are reached); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/config/drop_file_fields.h"
#include "door/config/drop_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::ScratchDirectory;

struct Format {
  door::BbsType bbsType;
  const char* fileName;  // empty: DORINFOn.DEF of the node
};

constexpr Format kFormats[] = {
    {door::kQuick, "DORINFO1.DEF"},
    {door::kDorinfo1, "DORINFO1.DEF"},
    {door::kRbbs, ""},
    {door::kPcb12, "PCBOARD.SYS"},
    {door::kPcb14, "PCBoard.Sys"},
    {door::kPcb15, "PCBoard.Sys"},
    {door::kWwiv, "chain.txt"},
    {door::kPhoenix, "info.bbs"},
    {door::kDoorSys, "DOOR.SYS"},
    {door::kSpitfire, "SFDOORS.DAT"},
    {door::kTwoAm, "JUMPER.DAT"},
    {door::kTriBbs, "TRIBBS.SYS"},
    {door::kDoor32, "door32.sys"},
};
constexpr size_t kFormatCount = std::size(kFormats);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDirectory directory;
  if (size == 0) return 0;
  const Format& format = kFormats[data[0] % kFormatCount];
  uint8_t node = static_cast<uint8_t>(data[0] / kFormatCount);
  std::string fileName = *format.fileName != '\0' ? std::string(format.fileName)
                                                  : "DORINFO" + door::NodeCharacter(node) + ".DEF";
  ScratchDirectory::Write(fileName, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  testing_support::TestDoor t;
  door::SessionConfig& s = t.door.config;
  s.control.bbsType = format.bbsType;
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
