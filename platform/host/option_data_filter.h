// What of the caller's telnet stream goes on to the protocol library: everything but
// subnegotiations (IAC SB option ... IAC SE). The line agrees to no option that has
// any, and the library, handed one, keeps its data in a 16 KiB buffer, makes data of the
// rest, and on a compression start inflates all that follows whether or not compression
// was agreed. Here option data is dropped as it comes, whatever its length: only IAC SE
// ends it (IAC IAC is an FFh of the data, any other IAC pair is taken as part of it). A
// subnegotiation still open after kOptionDataLimit bytes is given up, so a caller whose
// client never closes one gets the keys typed after that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

constexpr size_t kOptionDataLimit = 64 * 1024;

class OptionDataFilter {
 public:
  // What the library is to parse of `byte`: nothing, the byte, or an IAC held back
  // (until the byte after it showed whether a subnegotiation starts) and the byte.
  std::string_view Pass(uint8_t byte);

 private:
  enum class State {
    kData,
    kCommand,       // after an IAC in the data
    kOption,        // after IAC WILL, WONT, DO or DONT: the option's code
    kSubOption,     // after IAC SB: the option's code
    kOptionData,    // the subnegotiation's data, dropped
    kOptionDataIac  // an IAC inside it
  };
  std::string_view One(uint8_t byte);
  std::string_view AfterIac(uint8_t byte);

  State state_ = State::kData;
  size_t optionDataTaken_ = 0;
  char passed_[2] = {};
};

}  // namespace host
