// A host line over byte-stream descriptors: the caller on standard input and output as a
// BBS hands them over, on an inherited socket, or (as the base of TtyLine) on a terminal
// device. Carrier is "the other end is still there": a hang-up, end of file, a broken
// pipe, a reset connection or a SIGHUP loses it for good.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/line.h"

namespace host {

class StreamLine : public Line {
 public:
  // Reads `input` and writes `output` (one descriptor for a socket or a device). Both are
  // made non-blocking; descriptors that are not `owned` get their flags back at the end,
  // owned ones are closed. The line leaves its descriptors alone until it is first used
  // (see TakeIntoUse), so a COM port the program never opens is never read.
  StreamLine(int input, int output, bool owned);
  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  std::optional<uint8_t> Receive() override;
  bool ReceiveReady() override;
  void Send(uint8_t byte) override;
  void Flush() override;
  void DiscardOutput() override;
  void DiscardInput() override;
  size_t OutputPending() override { return pending_.size(); }
  bool CarrierDetect() override;
  bool ClearToSend() override;
  void SetDataTerminalReady(bool on) override;
  void SetRate(uint32_t bitsPerSecond) override;
  int ReadinessDescriptor() override;
  // The descriptor written to (for a device or socket also the one read).
  int outputDescriptor() const { return output_; }

 protected:
  bool inUse() const { return inUse_; }
  // Marks the line in use, calling TakeIntoUse the first time.
  void Use();
  // What a kind of line does to its device when the program first uses it.
  virtual void TakeIntoUse() {}

 private:
  static constexpr size_t kBlockSize = 4096;

  void ReadBlock();
  // Waits until `output` takes bytes again; false when interrupted or the carrier went.
  bool WaitUntilWritable();
  bool OtherEndGone();
  void LoseCarrier();

  int input_;
  int output_;
  bool owned_;
  int inputFlags_;
  int outputFlags_;
  bool inUse_ = false;
  bool carrierLost_ = false;
  std::array<uint8_t, kBlockSize> received_{};
  size_t receivedStart_ = 0;
  size_t receivedEnd_ = 0;
  std::vector<uint8_t> pending_;
};

}  // namespace host
