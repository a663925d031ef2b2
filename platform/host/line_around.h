// A host line that changes the bytes passing through the line around which it is built,
// and nothing else: the modem lines, the rate and the readiness handle are the inner
// line's own.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/host/line.h"

namespace host {

class LineAround : public Line {
 public:
  bool CarrierDetect() override { return line_->CarrierDetect(); }
  bool ClearToSend() override { return line_->ClearToSend(); }
  bool HasModemLines() override { return line_->HasModemLines(); }
  void SetDataTerminalReady(bool on) override { line_->SetDataTerminalReady(on); }
  void SetRate(uint32_t bitsPerSecond) override { line_->SetRate(bitsPerSecond); }
  void NoteIdle() override { line_->NoteIdle(); }
  int ReadinessDescriptor() override { return line_->ReadinessDescriptor(); }
  void SetWaitService(WaitService service) override { line_->SetWaitService(std::move(service)); }

 protected:
  explicit LineAround(std::unique_ptr<Line> line) : line_(std::move(line)) {}

  // Outlives the derived line's destructor, which may still send through it.
  std::unique_ptr<Line> line_;
};

}  // namespace host
