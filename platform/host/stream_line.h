// A host line over byte-stream descriptors: the caller on standard input and output as a
// BBS hands them over, on an inherited socket, or (as the base of TtyLine) on a terminal
// device. Carrier is "the other end is still there": a hang-up, end of file, a broken
// pipe, a reset connection or a SIGHUP loses it for good.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/host/line.h"
#include "platform/host/socket_options.h"

namespace host {

class StreamLine : public Line {
 public:
  // Reads `input` and writes `output` (one descriptor for a socket or a device). Both are
  // made non-blocking; descriptors that are not `owned` get their flags back at the end,
  // owned ones are closed. The line leaves its descriptors alone until it is first used
  // (see TakeIntoUse), so a COM port the program never opens is never read. A TCP
  // socket gets the options a caller's line needs (kCallerLineTcpOptions), and an
  // inherited one its own back at the end.
  StreamLine(int input, int output, bool owned);
  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  std::optional<uint8_t> Receive() override;
  // Final, as is CarrierDetect: ReadStatus asks them without a virtual call.
  bool ReceiveReady() final;
  void Send(uint8_t byte) override;
  void SendWhole(std::string_view bytes) override;
  void Flush() override;
  void DiscardOutput() override;
  void DiscardInput() override;
  size_t OutputPending() override { return pendingCount_; }
  bool CarrierDetect() final;
  Status ReadStatus() final;
  bool ClearToSend() override;
  void SetDataTerminalReady(bool on) override;
  void SetRate(uint32_t bitsPerSecond) override;
  void NoteIdle() override { ++idles_; }
  int ReadinessDescriptor() override;
  void SetWaitService(WaitService service) override { waitService_ = std::move(service); }
  // The descriptor written to (for a device or socket also the one read).
  int outputDescriptor() const { return output_; }

 protected:
  bool inUse() const { return inUse_; }
  // Marks the line in use, calling TakeIntoUse the first time.
  void Use() {
    if (inUse_) return;
    inUse_ = true;
    TakeIntoUse();
  }
  // What a kind of line does to its device when the program first uses it.
  virtual void TakeIntoUse() {}
  // A device's own carrier (DCD of its modem lines), asked whenever the carrier is
  // looked at; unlike the other end's going, it may come back.
  virtual bool ModemCarrier() { return true; }

 private:
  // A question put to the host again and again (input waiting? carrier?). While the
  // program sends without a pause, as when a screen goes out, asking the host at every
  // byte would cost far more than the byte: the host is then asked once every
  // kSendsPerLook bytes. A program that asks twice without sending in between is
  // waiting: it is answered from the host once, then again after each idle call (whose
  // poll wakes as soon as input or a hang-up comes) and at least once a millisecond, so
  // a key wait spinning between idle calls costs no system calls; until its first idle
  // call, every time. The first question after the line had to wait for room goes to
  // the host too.
  struct Question {
    uint64_t sentAtLastAsk = 0;
    uint64_t sentAtLastLook = 0;
    uint64_t waitsAtLastLook = UINT64_MAX;  // never looked
    uint64_t idlesAtLastLook = 0;
    int64_t msAtLastLook = 0;
  };
  // Whether this time the host must be asked.
  bool LookDue(Question& question) {
    bool waiting = sent_ == question.sentAtLastAsk;
    question.sentAtLastAsk = sent_;
    bool due =
        question.waitsAtLastLook != waits_ ||
        (waiting ? WaitingLookDue(question) : sent_ - question.sentAtLastLook >= kSendsPerLook);
    if (due) NoteLook(question);
    return due;
  }
  bool WaitingLookDue(const Question& question) const;
  void NoteLook(Question& question) const;

  // The most the line queues before it writes. A TCP socket takes far more at a time
  // than a terminal or a pipe: it is written in blocks of 64 KiB, 16 writes a MiB.
  static constexpr size_t kBlockSize = 4096;
  static constexpr size_t kSocketBlockSize = 65536;
  static constexpr uint64_t kSendsPerLook = 1024;

  // Whether input is to be looked for now (see LookDue).
  bool InputLookDue();
  void ReadBlock();
  // What one poll of the descriptors found.
  struct HostLook {
    bool inputWaiting;  // or the input's end or an error, which a read tells
    bool otherEndGone;
  };
  HostLook LookAtHost();
  // CarrierDetect, taking the other end's going from `look` when the caller has just
  // polled.
  bool AnswerCarrier(const HostLook* look);
  // Room in the queue for one more byte; false when the carrier is gone.
  bool MakeRoom();
  // Waits until `output` takes bytes again, asking the wait service at every look;
  // false when interrupted, the carrier went or the service let the line go.
  bool WaitUntilWritable();
  void LoseCarrier();

  int input_;
  int output_;
  bool owned_;
  int inputFlags_;
  int outputFlags_;
  bool inUse_ = false;
  bool carrierLost_ = false;
  bool modemCarrier_ = true;  // as ModemCarrier last answered
  std::array<uint8_t, kBlockSize> received_{};
  size_t receivedStart_ = 0;
  size_t receivedEnd_ = 0;
  // A TCP socket's own options, put back at the end when it is inherited.
  std::optional<TcpOptions> tcpOptions_;
  size_t pendingSize_;
  std::unique_ptr<uint8_t[]> pending_;  // the bytes queued: pendingCount_ of them
  size_t pendingCount_ = 0;
  // Bytes the program has sent and the line's waits for room, for the questions' throttle.
  uint64_t sent_ = 0;
  uint64_t waits_ = 0;
  uint64_t idles_ = 0;
  // Since when the host has taken none of the queued bytes; -1 while it takes them.
  int64_t stalledSinceMs_ = -1;
  WaitService waitService_;
  Question receiveQuestion_;
  Question carrierQuestion_;
};

}  // namespace host
