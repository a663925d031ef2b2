// A host line for tests: what the caller "types" is queued by the test, and every byte
// the door sends is kept in `sent`.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "platform/host/line.h"

namespace testing_support {

class ScriptedLine : public host::Line {
 public:
  std::string sent;
  std::deque<uint8_t> incoming;
  bool carrier = true;
  bool clearToSend = true;
  bool modemLines = false;  // a serial device's, whose CTS may drop
  uint32_t rate = 0;
  int purges = 0;
  int flushes = 0;       // flushes that had bytes to hand on
  size_t unflushed = 0;  // bytes sent since the last flush

  void Type(const std::string& bytes) {
    for (char c : bytes) incoming.push_back(static_cast<uint8_t>(c));
  }
  // The caller types `bytes` once the door has sent `marker` (the caller reacts to what
  // it sees). Answers are given in order.
  void TypeWhenSent(const std::string& marker, const std::string& bytes) {
    answers.push_back({marker, bytes});
  }

  // Bytes sent since the last call.
  std::string TakeSent() {
    ReleaseAnswers();
    seen = 0;
    return std::exchange(sent, std::string());
  }

  std::optional<uint8_t> Receive() override {
    ReleaseAnswers();
    if (incoming.empty()) return std::nullopt;
    uint8_t byte = incoming.front();
    incoming.pop_front();
    return byte;
  }
  bool ReceiveReady() override {
    ReleaseAnswers();
    return !incoming.empty();
  }
  void Send(uint8_t byte) override {
    sent += static_cast<char>(byte);
    ++unflushed;
  }
  void Flush() override {
    if (unflushed > 0) ++flushes;
    unflushed = 0;
  }
  void DiscardOutput() override { ++purges; }
  void DiscardInput() override { incoming.clear(); }
  size_t OutputPending() override { return unflushed; }
  bool CarrierDetect() override { return carrier; }
  bool ClearToSend() override { return clearToSend; }
  bool HasModemLines() override { return modemLines; }
  void SetDataTerminalReady(bool) override {}
  void SetRate(uint32_t bitsPerSecond) override { rate = bitsPerSecond; }
  int ReadinessDescriptor() override { return -1; }
  // Kept for the test to ask as a line waiting for room would.
  void SetWaitService(WaitService service) override { waitService = std::move(service); }
  WaitService waitService;

 private:
  struct Answer {
    std::string marker, bytes;
  };
  void ReleaseAnswers() {
    while (!answers.empty() && sent.find(answers.front().marker, seen) != std::string::npos) {
      seen = sent.find(answers.front().marker, seen) + answers.front().marker.size();
      Type(answers.front().bytes);
      answers.pop_front();
    }
  }
  std::deque<Answer> answers;
  size_t seen = 0;
};

}  // namespace testing_support
