// A host line for a caller whose terminal speaks UTF-8, around the line that reaches the
// caller. The door goes on sending and reading the PC's bytes, GBK text in code page 437
// screens, with its byte counts and columns as they are: the caller sees Unicode and
// types UTF-8, which becomes GBK (a character GBK lacks becomes '?', echoed at once). A
// Backspace passes as it is: the door erases a whole Chinese character at one, as it
// does for a caller on a GBK terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/host/line_around.h"
#include "platform/host/utf8_tables.h"

namespace host {

class Utf8CallerLine final : public LineAround {
 public:
  // `width`: how the caller's terminal draws East Asian ambiguous characters.
  Utf8CallerLine(std::unique_ptr<Line> line, AmbiguousWidth width);
  // What is still held goes out.
  ~Utf8CallerLine() override;
  Utf8CallerLine(const Utf8CallerLine&) = delete;
  Utf8CallerLine& operator=(const Utf8CallerLine&) = delete;

  std::optional<uint8_t> Receive() override;
  bool ReceiveReady() override;
  Status ReadStatus() override;
  void Send(uint8_t byte) override;
  // As Send for each byte in turn, and what is decided goes on to the line; text outside
  // runs joins the block a stretch at a time.
  void SendWhole(std::string_view bytes) override;
  void Flush() override;
  void DiscardOutput() override;
  void DiscardInput() override;
  // Held bytes count as queued, and so does the block not yet passed on.
  size_t OutputPending() override { return heldSize_ + blockSize_ + line_->OutputPending(); }

 private:
  // Where an escape sequence inside a run stands.
  enum class Escape { None, Started, Csi };

  // Outgoing.
  [[gnu::noinline]] size_t SendToRun(std::string_view bytes);
  void SendOutsideRun(uint8_t byte);
  bool HoldInRun(uint8_t byte);
  void HoldRunByte(uint8_t byte);
  void DecideRun(bool final);
  size_t PastColourChanges(size_t at) const;
  void ForgetRun();
  void Emit(const Utf8Glyph& glyph);
  void EmitHeld(size_t from, size_t to);
  void EmitAlone(uint8_t byte);
  void Out(uint8_t byte);
  void OutText(std::string_view text);
  void PassBlock();

  // Incoming.
  void TakeFromCaller(uint8_t byte);
  void Deliver(uint8_t byte) { ready_[readyEnd_++] = byte; }

  AmbiguousWidth width_;
  GbkGlyphs chinese_;
  // What goes to the line next, in one piece: a byte at a time costs the line a call each.
  // A glyph is copied whole into the room past the block's end and counted by its size.
  static constexpr size_t kBlockSize = 256;
  std::array<char, kBlockSize + Utf8Glyph::kMostBytes> block_;
  size_t blockSize_ = 0;
  // Held bytes past this (a screen's row has 80 cells) are decided as they stand.
  static constexpr size_t kMostHeld = 256;
  // A run of GBK bytes not yet decided, with the colour changes inside it.
  std::array<uint8_t, kMostHeld> held_;
  size_t heldSize_ = 0;
  bool trailDue_ = false;  // the run ends in a lead: a trail byte would be its own
  Escape escape_ = Escape::None;
  bool quietSinceHolding_ = false;  // held at the last flush; nothing sent or read since
  size_t runSize_ = 0;              // the held bytes that are the run's own, not its colour changes

  // The caller's character being received, and the GBK bytes it became.
  char32_t character_ = 0;
  int continuationsLeft_ = 0;
  uint8_t lowestNext_ = 0;
  uint8_t highestNext_ = 0;
  std::array<uint8_t, 2> ready_{};
  size_t readyStart_ = 0;
  size_t readyEnd_ = 0;
};

}  // namespace host
