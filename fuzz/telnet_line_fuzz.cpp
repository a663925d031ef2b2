// The telnet line against a plain telnet decoder written here: the keys the door gets
// from a caller's stream must be that stream's data bytes (with CR NUL and CR LF one
// Enter), and what the door sends must come out as exactly its bytes once decoded.
// Input: a byte whose low four bits give the size of the pieces, less one, in which the
// caller's bytes arrive (the door reading all it can between pieces) and the door's own
// bytes are sent (by turns whole and one at a time); the rest is the caller's stream,
// which the door then sends back as its own bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/option_data_filter.h"
#include "platform/host/telnet_line.h"
#include "tests/support/scripted_line.h"

namespace {

constexpr uint8_t kIac = 0xFF;
constexpr uint8_t kSubnegotiationBegin = 0xFA;
constexpr uint8_t kSubnegotiationEnd = 0xF0;
constexpr uint8_t kWill = 0xFB;  // the first of WILL, WONT, DO and DONT

void Expect(bool holds) {
  if (!holds) std::abort();
}

uint8_t At(std::string_view stream, size_t at) {
  return static_cast<uint8_t>(stream[at]);
}

// Where the data goes on after a subnegotiation whose option code is at `at`: after its
// IAC SE, or once it has run for the longest option data there is.
size_t AfterOptionData(std::string_view stream, size_t at) {
  size_t taken = 0;
  for (at += 1; at < stream.size() && taken < host::kOptionDataLimit;) {
    uint8_t byte = At(stream, at++);
    ++taken;
    if (byte != kIac || at == stream.size() || taken == host::kOptionDataLimit) continue;
    uint8_t next = At(stream, at++);
    ++taken;
    if (next == kSubnegotiationEnd) return at;
  }
  return at;
}

// The data bytes of a telnet stream: an IAC IAC is one FFh; negotiations, subnegotiations
// and the other commands carry none.
std::string DataOf(std::string_view stream) {
  std::string data;
  for (size_t at = 0; at < stream.size();) {
    uint8_t byte = At(stream, at++);
    if (byte != kIac) {
      data += static_cast<char>(byte);
    } else if (at < stream.size()) {
      uint8_t command = At(stream, at++);
      if (command == kIac)
        data += static_cast<char>(kIac);
      else if (command >= kWill)
        ++at;
      else if (command == kSubnegotiationBegin)
        at = AfterOptionData(stream, at);
    }
  }
  return data;
}

// The keys of that data: a NUL or LF right after a CR is part of the Enter.
std::string KeysOf(std::string_view data) {
  std::string keys;
  bool afterEnter = false;
  for (char byte : data) {
    if (!(afterEnter && (byte == '\0' || byte == '\n'))) keys += byte;
    afterEnter = byte == '\r';
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t piece = (data[0] & 0x0F) + 1;
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  auto owned = std::make_unique<testing_support::ScriptedLine>();
  testing_support::ScriptedLine& caller = *owned;
  host::TelnetLine line(std::move(owned));
  std::string keys;
  for (size_t at = 0; at < stream.size(); at += piece) {
    caller.Type(std::string(stream.substr(at, piece)));
    while (std::optional<uint8_t> key = line.Receive()) keys += static_cast<char>(*key);
  }
  Expect(keys == KeysOf(DataOf(stream)));

  for (size_t at = 0, turn = 0; at < stream.size(); at += piece, ++turn) {
    std::string_view sent = stream.substr(at, piece);
    if (turn % 2 == 0)
      line.SendWhole(sent);
    else
      for (char byte : sent) line.Send(static_cast<uint8_t>(byte));
  }
  line.Flush();
  Expect(DataOf(caller.sent) == stream);
  return 0;
}
