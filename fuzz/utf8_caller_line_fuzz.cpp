// A UTF-8 caller's line shows the door's bytes the same however a driver cuts them into
// block calls: one line takes them a byte at a time, the other in blocks, with flushes
// at the same places, and the caller must have been sent the same at every flush, all of
// it whole UTF-8.
// Input: a byte whose low four bits give the size of the blocks, less one; bit 4 asks
// for a flush after every block, bit 5 for a terminal drawing ambiguous characters wide;
// the rest is the door's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/utf8_caller_line.h"
#include "tests/support/scripted_line.h"

namespace {

void Expect(bool holds) {
  if (!holds) std::abort();
}

// Whether `bytes` is whole UTF-8: no character cut at either end.
bool WholeUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    auto lead = static_cast<uint8_t>(bytes[at]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > bytes.size()) return false;
    for (size_t next = at + 1; next < at + length; ++next)
      if ((static_cast<uint8_t>(bytes[next]) & 0xC0) != 0x80) return false;
    at += length;
  }
  return true;
}

// A line around a scripted caller, keeping sight of what the caller was sent.
struct CallerLine {
  explicit CallerLine(host::AmbiguousWidth width) {
    auto owned = std::make_unique<testing_support::ScriptedLine>();
    caller = owned.get();
    line = std::make_unique<host::Utf8CallerLine>(std::move(owned), width);
  }
  testing_support::ScriptedLine* caller;
  std::unique_ptr<host::Utf8CallerLine> line;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t block = (data[0] & 0x0F) + 1;
  bool flushEveryBlock = (data[0] & 0x10) != 0;
  auto width = (data[0] & 0x20) != 0 ? host::AmbiguousWidth::Wide : host::AmbiguousWidth::Narrow;
  std::string_view door(reinterpret_cast<const char*>(data) + 1, size - 1);

  CallerLine byBytes(width);
  CallerLine byBlocks(width);
  auto flushBoth = [&] {
    byBytes.line->Flush();
    byBlocks.line->Flush();
    Expect(byBytes.caller->sent == byBlocks.caller->sent);
  };
  for (size_t at = 0; at < door.size(); at += block) {
    std::string_view sent = door.substr(at, block);
    for (char byte : sent) byBytes.line->Send(static_cast<uint8_t>(byte));
    byBlocks.line->SendWhole(sent);
    if (flushEveryBlock) flushBoth();
  }
  flushBoth();
  flushBoth();  // what was held over the first goes now
  Expect(WholeUtf8(byBlocks.caller->sent));
  return 0;
}
