// A host line that a COM port of the virtual PC is wired to: bytes in and out, the
// modem lines, and a readiness handle for poll().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace host {

class Line {
 public:
  virtual ~Line() = default;
  // A received byte, if one is buffered; never blocks.
  virtual std::optional<uint8_t> Receive() = 0;
  virtual bool ReceiveReady() = 0;
  // Queues a byte for sending; the queue is flushed at wait points and when full.
  virtual void Send(uint8_t byte) = 0;
  // Queues bytes that must reach the host in one piece, such as the bytes of one
  // character: a queue without room for all of them is flushed before them.
  virtual void SendWhole(std::string_view bytes) {
    for (char byte : bytes) Send(static_cast<uint8_t>(byte));
  }
  virtual void Flush() = 0;
  virtual void DiscardOutput() = 0;
  virtual void DiscardInput() = 0;
  // Bytes queued and not yet handed to the host.
  virtual size_t OutputPending() = 0;
  // Carrier detect: on a stream or a pty, "the other end is still there".
  virtual bool CarrierDetect() = 0;
  // A driver's status call: ReceiveReady, OutputPending and CarrierDetect asked in this
  // order, in one call, for lines that answer the three together more cheaply.
  struct Status {
    bool receiveReady;
    bool outputQueued;  // OutputPending is not 0
    bool carrierDetect;
  };
  virtual Status ReadStatus() {
    bool ready = ReceiveReady();
    bool queued = OutputPending() > 0;
    return Status{ready, queued, CarrierDetect()};
  }
  virtual bool ClearToSend() = 0;
  // The line has modem lines (a serial device), so CTS may drop while bytes go out; on a
  // pty, a stream or a socket it never does.
  virtual bool HasModemLines() { return false; }
  // A modem holds what is sent to it while it drops CTS.
  bool OutputHeld() { return HasModemLines() && !ClearToSend(); }
  virtual void SetDataTerminalReady(bool on) = 0;
  virtual void SetRate(uint32_t bitsPerSecond) = 0;
  // The program gave its time back and the machine has waited on the readiness handle:
  // the next question about input or carrier goes to the host again.
  virtual void NoteIdle() {}
  // Readable when input is waiting; -1 when the line has nothing to poll.
  virtual int ReadinessDescriptor() = 0;

  // Asked again and again while the line waits for the host to take its output, with
  // how long the line has taken nothing; false lets the other end go (the line then
  // has no carrier). It may end the program.
  using WaitService = std::function<bool(int64_t stalledMs)>;
  virtual void SetWaitService(WaitService) {}
};

}  // namespace host
