#include "platform/host/stream_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/host/signals.h"

namespace host {

namespace {

// A modem's carrier can drop without waking poll(), and the program has its clock and
// keys to keep serving, so a wait for room to write looks up again this often.
constexpr int kCarrierCheckMs = 100;

void MakeNonBlocking(int descriptor) {
  int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

int64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

StreamLine::StreamLine(int input, int output, bool owned)
    : input_(input),
      output_(output),
      owned_(owned),
      // Both flags are read before either is changed: the two may share one open file.
      inputFlags_(fcntl(input, F_GETFL)),
      outputFlags_(fcntl(output, F_GETFL)),
      tcpOptions_(ReadTcpOptions(output)),
      pendingSize_(tcpOptions_ ? kSocketBlockSize : kBlockSize),
      pending_(std::make_unique_for_overwrite<uint8_t[]>(pendingSize_)) {
  MakeNonBlocking(input_);
  MakeNonBlocking(output_);
  if (tcpOptions_) WriteTcpOptions(output_, kCallerLineTcpOptions);
}

StreamLine::~StreamLine() {
  if (owned_) {
    close(input_);
    if (output_ != input_) close(output_);
    return;
  }
  // Inherited descriptors are shared with the BBS, which expects them as it gave them.
  if (tcpOptions_) WriteTcpOptions(output_, *tcpOptions_);
  if (outputFlags_ >= 0) fcntl(output_, F_SETFL, outputFlags_);
  if (inputFlags_ >= 0) fcntl(input_, F_SETFL, inputFlags_);
}

std::optional<uint8_t> StreamLine::Receive() {
  Use();
  if (!ReceiveReady()) return std::nullopt;
  return received_[receivedStart_++];
}

bool StreamLine::ReceiveReady() {
  if (InputLookDue()) ReadBlock();
  return receivedStart_ < receivedEnd_;
}

bool StreamLine::InputLookDue() {
  // The idle wait asks every line; one the program has not used yet is not read.
  return inUse_ && receivedStart_ == receivedEnd_ && !carrierLost_ && LookDue(receiveQuestion_);
}

void StreamLine::ReadBlock() {
  ssize_t count = read(input_, received_.data(), received_.size());
  if (count > 0) {
    receivedStart_ = 0;
    receivedEnd_ = static_cast<size_t>(count);
  } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
    LoseCarrier();  // end of file, or the other end is gone (EIO, ECONNRESET)
  }
}

// A flush that a signal interrupted leaves the queue full: it is tried again, so no byte
// is written past the queue's end nor dropped.
bool StreamLine::MakeRoom() {
  while (pendingCount_ == pendingSize_ && !carrierLost_) Flush();
  return !carrierLost_;
}

void StreamLine::Send(uint8_t byte) {
  Use();
  if (!MakeRoom()) return;  // nobody is there to receive it
  ++sent_;
  pending_[pendingCount_++] = byte;
  if (pendingCount_ == pendingSize_) Flush();
}

void StreamLine::SendWhole(std::string_view bytes) {
  Use();
  if (pendingCount_ + bytes.size() > pendingSize_) Flush();
  // A block larger than the queue goes in pieces that fill it.
  while (!bytes.empty() && MakeRoom()) {
    size_t taken = std::min(bytes.size(), pendingSize_ - pendingCount_);
    std::memcpy(pending_.get() + pendingCount_, bytes.data(), taken);
    pendingCount_ += taken;
    sent_ += taken;
    bytes.remove_prefix(taken);
    if (pendingCount_ == pendingSize_) Flush();
  }
}

void StreamLine::Flush() {
  while (pendingCount_ > 0 && !carrierLost_) {
    ssize_t written = write(output_, pending_.get(), pendingCount_);
    if (written > 0) {
      stalledSinceMs_ = -1;
      pendingCount_ -= static_cast<size_t>(written);
      std::memmove(pending_.get(), pending_.get() + written, pendingCount_);
    } else if (written < 0 && errno == EINTR) {
      return;  // a signal: the program looks at the world again before more waiting
    } else if (written < 0 && errno != EAGAIN) {
      LoseCarrier();  // EPIPE, ECONNRESET, EIO
    } else if (!WaitUntilWritable()) {
      return;
    }
  }
}

bool StreamLine::WaitUntilWritable() {
  bool writable = false;
  if (stalledSinceMs_ < 0) stalledSinceMs_ = MonotonicMilliseconds();
  while (!writable && CarrierDetect()) {
    if (waitService_ && !waitService_(MonotonicMilliseconds() - stalledSinceMs_)) {
      LoseCarrier();
      break;
    }
    pollfd polled{output_, POLLOUT, 0};
    int ready = poll(&polled, 1, kCarrierCheckMs);
    writable = ready > 0;  // room, or an error the next write reports
    if (ready < 0 && errno == EINTR) break;
  }
  ++waits_;  // whatever the questions knew may have changed meanwhile
  return writable;
}

void StreamLine::DiscardOutput() {
  Use();
  pendingCount_ = 0;
  tcflush(output_, TCOFLUSH);  // a terminal's queue goes too; nothing happens elsewhere
}

void StreamLine::DiscardInput() {
  Use();
  receivedStart_ = receivedEnd_ = 0;
  // What has reached the host but not been read yet is part of the input too.
  int waiting = 0;
  if (ioctl(input_, FIONREAD, &waiting) != 0) return;
  while (waiting > 0) {
    size_t wanted = std::min(static_cast<size_t>(waiting), received_.size());
    ssize_t count = read(input_, received_.data(), wanted);
    if (count <= 0) break;
    waiting -= static_cast<int>(count);
  }
}

bool StreamLine::CarrierDetect() {
  return AnswerCarrier(nullptr);
}

bool StreamLine::AnswerCarrier(const HostLook* look) {
  Use();
  if (carrierLost_) return false;
  if (HangUpReceived()) {
    LoseCarrier();
    return false;
  }
  if (LookDue(carrierQuestion_)) {
    if ((look != nullptr ? *look : LookAtHost()).otherEndGone) {
      LoseCarrier();
      return false;
    }
    modemCarrier_ = ModemCarrier();
  }
  return modemCarrier_;
}

// ReceiveReady and CarrierDetect in turn, with one poll for both when input is to be
// looked for: it is read only when the poll finds some, and what the poll says of the
// other end answers the carrier.
Line::Status StreamLine::ReadStatus() {
  std::optional<HostLook> look;
  if (InputLookDue()) {
    look = LookAtHost();
    if (look->inputWaiting) ReadBlock();
  }
  bool ready = receivedStart_ < receivedEnd_;
  return Status{ready, pendingCount_ > 0, AnswerCarrier(look ? &*look : nullptr)};
}

// Only a program asking twice without sending in between gets here, so a screen going
// out, which asks at every run, never reads the clock.
bool StreamLine::WaitingLookDue(const Question& question) const {
  return idles_ == 0 || question.sentAtLastLook != sent_ || question.idlesAtLastLook != idles_ ||
         question.msAtLastLook != MonotonicMilliseconds();
}

void StreamLine::NoteLook(Question& question) const {
  question.sentAtLastLook = sent_;
  question.waitsAtLastLook = waits_;
  question.idlesAtLastLook = idles_;
  question.msAtLastLook = MonotonicMilliseconds();
}

// poll() tells of input, and of a hang-up, an error or a peer that shut its socket
// without a read.
StreamLine::HostLook StreamLine::LookAtHost() {
  pollfd polled[2] = {{input_, POLLIN | POLLRDHUP, 0}, {output_, 0, 0}};
  nfds_t count = output_ == input_ ? 1 : 2;
  if (poll(polled, count, 0) <= 0) return HostLook{false, false};
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;
  // Whatever the input shows is for a read to tell: bytes, the end, or an error.
  return HostLook{polled[0].revents != 0, std::any_of(polled, polled + count, [](const pollfd& p) {
                    return (p.revents & kGone) != 0;
                  })};
}

void StreamLine::LoseCarrier() {
  carrierLost_ = true;
  pendingCount_ = 0;
}

bool StreamLine::ClearToSend() {
  Use();
  return true;
}

void StreamLine::SetDataTerminalReady(bool) {
  Use();
}

void StreamLine::SetRate(uint32_t) {
  Use();  // a stream has no line rate
}

int StreamLine::ReadinessDescriptor() {
  // Not polled before use, nor after a hang-up, which would wake every poll at once.
  return inUse_ && !carrierLost_ ? input_ : -1;
}

}  // namespace host
