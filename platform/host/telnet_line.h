// A host line that speaks telnet to the caller, around the line that reaches the caller
// (a socket). The door goes on sending and reading plain bytes: the line asks for 8-bit
// data both ways and offers to echo and to suppress go-ahead, so a telnet client goes
// into character mode; it refuses every other option, keeps negotiations and
// subnegotiations from the door (and from the library: see OptionDataFilter), doubles an
// FFh sent and takes a doubled one as one key, and makes a client's CR NUL or CR LF one
// Enter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/line_around.h"
#include "platform/host/option_data_filter.h"

struct telnet_t;
union telnet_event_t;

namespace host {

class TelnetLine final : public LineAround {
 public:
  // The line's own offers go out with its first flush.
  explicit TelnetLine(std::unique_ptr<Line> line);
  ~TelnetLine() override;
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  std::optional<uint8_t> Receive() override;
  bool ReceiveReady() override;
  Status ReadStatus() override;
  void Send(uint8_t byte) override;
  void SendWhole(std::string_view bytes) override;
  void Flush() override { line_->Flush(); }
  void DiscardOutput() override { line_->DiscardOutput(); }
  void DiscardInput() override;
  size_t OutputPending() override { return line_->OutputPending(); }

 private:
  static void HandleEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  // Passes one byte from the caller through the protocol.
  void TakeFromCaller(uint8_t byte);
  void TakeData(const char* bytes, size_t size);

  telnet_t* telnet_;
  OptionDataFilter optionData_;
  // The caller's keys, with what came before keysStart_ taken by the door.
  std::string keys_;
  size_t keysStart_ = 0;
  bool afterEnter_ = false;  // the last key was CR: a NUL or LF after it is part of it
};

}  // namespace host
