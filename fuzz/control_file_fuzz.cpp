// The control file as the start-up reads it, after the switches. The input's first byte
// gives the number of switches (its low two bits), each a NUL-ended text, and whether
// pinbod.ctl is there (bit 2 clear) or only ravkit.ctl; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "door/config/control_file.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

using testing_support::ScratchDirectory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDirectory directory;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  uint8_t layout = input.empty() ? 0 : static_cast<uint8_t>(input.front());
  input.remove_prefix(input.empty() ? 0 : 1);

  std::vector<std::string> parameters;
  for (int count = layout & 3; count > 0; --count) {
    size_t end = input.find('\0');
    if (end == std::string_view::npos) break;
    parameters.emplace_back(input.substr(0, end));
    input.remove_prefix(end + 1);
  }

  ScratchDirectory::Write("ravkit.ctl", std::string(input));
  if ((layout & 4) == 0)
    ScratchDirectory::Write("pinbod.ctl", std::string(input));
  else
    std::filesystem::remove("pinbod.ctl");

  testing_support::TestDoor t;
  t.machine.SetParameters(std::move(parameters));
  t.machine.RunProgram([&] { door::ReadControlFile(t.door, "pinbod.ctl"); });
  return 0;
}
