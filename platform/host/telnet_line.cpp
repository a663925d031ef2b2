#include "platform/host/telnet_line.h"

#include <libtelnet.h>

#include <cstring>
#include <utility>

namespace host {

namespace {

constexpr uint8_t kEnter = '\r';
constexpr uint8_t kIac = 0xFF;
constexpr std::string_view kEscapedIac = "\xFF\xFF";

// What the line does: it sends and takes binary data, echoes and sends no go-ahead;
// the caller may suppress go-ahead too. Options not named are refused.
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetLine::TelnetLine(std::unique_ptr<Line> line)
    : LineAround(std::move(line)), telnet_(telnet_init(kOptions, HandleEvent, 0, this)) {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
}

TelnetLine::~TelnetLine() {
  telnet_free(telnet_);
}

void TelnetLine::HandleEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto& line = *static_cast<TelnetLine*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      line.TakeData(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      line.line_->SendWhole(std::string_view(event->data.buffer, event->data.size));
      break;
    default:
      break;  // negotiations are answered by the library; commands mean nothing here
  }
}

void TelnetLine::TakeData(const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    auto byte = static_cast<uint8_t>(bytes[i]);
    bool partOfEnter = afterEnter_ && (byte == 0 || byte == '\n');
    afterEnter_ = byte == kEnter;
    if (!partOfEnter) keys_.push_back(static_cast<char>(byte));
  }
}

void TelnetLine::TakeFromCaller(uint8_t byte) {
  std::string_view passed = optionData_.Pass(byte);
  if (!passed.empty()) telnet_recv(telnet_, passed.data(), passed.size());
}

// A key is ready once the protocol has let a data byte through; what comes in before it
// (negotiations, their answers) is dealt with on the way.
bool TelnetLine::ReceiveReady() {
  while (keysStart_ == keys_.size() && line_->ReceiveReady()) {
    keys_.clear();
    keysStart_ = 0;
    if (std::optional<uint8_t> byte = line_->Receive()) TakeFromCaller(*byte);
  }
  return keysStart_ < keys_.size();
}

// One question of the line underneath, which reads its host only when input is waiting:
// a status call while a screen goes out costs no read that finds nothing.
Line::Status TelnetLine::ReadStatus() {
  Status status = line_->ReadStatus();
  bool keys = keysStart_ < keys_.size() || (status.receiveReady && ReceiveReady());
  return Status{keys, OutputPending() > 0, status.carrierDetect};
}

std::optional<uint8_t> TelnetLine::Receive() {
  if (!ReceiveReady()) return std::nullopt;
  return static_cast<uint8_t>(keys_[keysStart_++]);
}

// An FFh comes out doubled, as the protocol escapes it.
void TelnetLine::Send(uint8_t byte) {
  if (byte == kIac)
    line_->SendWhole(kEscapedIac);
  else
    line_->Send(byte);
}

// The runs between FFh bytes go on as they are, each FFh after its run as a pair.
void TelnetLine::SendWhole(std::string_view bytes) {
  while (!bytes.empty()) {
    const void* iac = std::memchr(bytes.data(), kIac, bytes.size());
    size_t run = iac == nullptr ? bytes.size() : static_cast<const char*>(iac) - bytes.data();
    if (run > 0) line_->SendWhole(bytes.substr(0, run));
    if (iac == nullptr) return;
    line_->SendWhole(kEscapedIac);
    bytes.remove_prefix(run + 1);
  }
}

// What was typed goes, but through the protocol: dropping the bytes underneath could
// cut a negotiation in two and make keys of its second half.
void TelnetLine::DiscardInput() {
  while (line_->ReceiveReady())
    if (std::optional<uint8_t> byte = line_->Receive()) TakeFromCaller(*byte);
  keys_.clear();
  keysStart_ = 0;
}

}  // namespace host
