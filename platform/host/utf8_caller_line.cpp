#include "platform/host/utf8_caller_line.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

#include "charset/gbk.h"
#include "platform/host/charset.h"

namespace host {

namespace {

constexpr uint8_t kEscape = 0x1B;

bool IsDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

// How many bytes at the start of `bytes` lie below 80h, looked at eight at a step; a last
// step of fewer takes the last eight again.
size_t AsciiLength(std::string_view bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  if (bytes.size() < 8) {
    size_t length = 0;
    while (length < bytes.size() && static_cast<uint8_t>(bytes[length]) < 0x80) ++length;
    return length;
  }
  for (size_t at = 0;; at = std::min(at + 8, bytes.size() - 8)) {
    uint64_t eight;
    std::memcpy(&eight, bytes.data() + at, 8);
    if (uint64_t high = eight & kHighBits; high != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return at + static_cast<size_t>(std::countr_zero(high)) / 8;
      else
        return at + static_cast<size_t>(std::countl_zero(high)) / 8;
    }
    if (at + 8 == bytes.size()) return bytes.size();
  }
}

}  // namespace

Utf8CallerLine::Utf8CallerLine(std::unique_ptr<Line> line, AmbiguousWidth width)
    : LineAround(std::move(line)), width_(width), chinese_(width) {}

Utf8CallerLine::~Utf8CallerLine() {
  if (heldSize_ > 0) DecideRun(true);
  PassBlock();
  line_->Flush();
}

// GBK bytes are held as a run until its end shows which are Chinese and which code page
// 437 art (see FindCp437Art). A colour change does not end a run, as on the screen the
// cells still stand side by side.
// Most of every screen is text outside runs: it only joins the block, in a call kept
// small (everything else is in a function of its own, which the compiler must not fold
// back in, or every byte pays for its registers).
void Utf8CallerLine::Send(uint8_t byte) {
  quietSinceHolding_ = false;
  if (heldSize_ == 0 && byte < 0x80 && blockSize_ < kBlockSize) {
    block_[blockSize_++] = static_cast<char>(byte);
    return;
  }
  auto alone = static_cast<char>(byte);
  SendToRun({&alone, 1});
}

// What is decided of the bytes goes on to the line at once, as the bytes of a block call
// reach a plain line together: the line counts what the program sends, and one that
// sends nothing between two questions is taken to wait, and asks its host each time.
void Utf8CallerLine::SendWhole(std::string_view bytes) {
  if (bytes.empty()) return;
  quietSinceHolding_ = false;
  while (!bytes.empty()) {
    if (heldSize_ == 0) {
      size_t text = AsciiLength(bytes);
      OutText(bytes.substr(0, text));
      bytes.remove_prefix(text);
      if (bytes.empty()) break;
    }
    bytes.remove_prefix(SendToRun(bytes));
  }
  PassBlock();
}

// Takes bytes from the start of `bytes` while they belong to the held run, and the first
// one that does not, which ends the run; how many it took. Outside a run it takes a byte.
size_t Utf8CallerLine::SendToRun(std::string_view bytes) {
  size_t taken = 0;
  if (heldSize_ > 0) {
    while (taken < bytes.size() && HoldInRun(static_cast<uint8_t>(bytes[taken]))) {
      ++taken;
      if (heldSize_ >= kMostHeld) DecideRun(false);
      if (heldSize_ >= kMostHeld) DecideRun(true);
      if (heldSize_ == 0) return taken;
    }
    if (taken == bytes.size()) return taken;
    DecideRun(true);
  }
  auto byte = static_cast<uint8_t>(bytes[taken++]);
  if (gbk::IsLead(byte)) {
    HoldRunByte(byte);
    trailDue_ = true;
  } else {
    SendOutsideRun(byte);
  }
  return taken;
}

void Utf8CallerLine::SendOutsideRun(uint8_t byte) {
  if (byte < 0x80)
    Out(byte);  // text, control bytes and escape sequences as they are
  else
    Emit(Cp437Glyph(byte, width_));
}

// Holds a byte after held ones if it belongs to the run: a trail of the lead before it, a
// lead, or part of a colour change (ESC [ digits and ';' m).
inline bool Utf8CallerLine::HoldInRun(uint8_t byte) {
  switch (escape_) {
    case Escape::None:
      if (trailDue_ && gbk::IsTrail(byte)) {
        trailDue_ = false;
        HoldRunByte(byte);
        return true;
      }
      if (gbk::IsLead(byte)) {
        trailDue_ = true;
        HoldRunByte(byte);
        return true;
      }
      if (byte != kEscape) return false;
      escape_ = Escape::Started;
      break;
    case Escape::Started:
      if (byte != '[') return false;
      escape_ = Escape::Csi;
      break;
    case Escape::Csi:
      if (byte == 'm')
        escape_ = Escape::None;
      else if (!IsDigit(byte) && byte != ';')
        return false;
      break;
  }
  held_[heldSize_++] = byte;
  return true;
}

void Utf8CallerLine::HoldRunByte(uint8_t byte) {
  ++runSize_;
  held_[heldSize_++] = byte;
}

// Sends the held run as Chinese and art. Unless `final`, a last lead whose trail may
// still come stays held, with the art stretch it may end.
// Art ends in a lone lead, and in a run only the last byte can be one: every lead is a
// trail too, so the run's bytes are pairs but for that one. A run without one is all
// characters.
void Utf8CallerLine::DecideRun(bool final) {
  bool mayBeArt = trailDue_;
  Cp437Art art;
  if (mayBeArt) {
    std::array<uint8_t, kMostHeld> run;
    size_t size = 0;
    for (size_t at = PastColourChanges(0); at < heldSize_; at = PastColourChanges(at + 1))
      run[size++] = held_[at];
    art = FindCp437Art({run.data(), size}, final);
  }
  size_t undecided = mayBeArt ? art.undecided : runSize_;
  size_t at = 0;                        // the next held byte to go
  for (size_t k = 0; k < undecided;) {  // k: the run's bytes gone
    size_t lead = PastColourChanges(at);
    EmitHeld(at, lead);
    at = lead + 1;
    if (k + 1 == runSize_ || (mayBeArt && art.bytes[k])) {
      EmitAlone(held_[lead]);
      k += 1;
      continue;
    }
    // A colour change between the two halves goes before the character.
    size_t trail = PastColourChanges(at);
    EmitHeld(at, trail);
    at = trail + 1;
    k += 2;
    const Utf8Glyph& chinese = chinese_.Of(held_[lead], held_[trail]);
    if (chinese.size != 0) {
      Emit(chinese);
    } else {
      EmitAlone(held_[lead]);
      EmitAlone(held_[trail]);
    }
  }
  if (undecided < runSize_) {
    size_t kept = PastColourChanges(at);
    EmitHeld(at, kept);
    std::copy(held_.begin() + kept, held_.begin() + heldSize_, held_.begin());
    heldSize_ -= kept;
    runSize_ -= undecided;
    return;
  }
  EmitHeld(at, heldSize_);  // with an escape sequence begun after the run
  ForgetRun();
}

// Where the next byte of the run lies from `at` on, past the colour changes (ESC [ ... m)
// held before it; the end of the held bytes past an unfinished one.
size_t Utf8CallerLine::PastColourChanges(size_t at) const {
  while (at < heldSize_ && held_[at] == kEscape) {
    while (at < heldSize_ && held_[at] != 'm') ++at;
    if (at < heldSize_) ++at;
  }
  return at;
}

void Utf8CallerLine::ForgetRun() {
  heldSize_ = 0;
  runSize_ = 0;
  trailDue_ = false;
  escape_ = Escape::None;
}

// A byte of the run that is no part of a character: a trail byte in ASCII's range is
// itself.
void Utf8CallerLine::EmitAlone(uint8_t byte) {
  if (byte < 0x80)
    Out(byte);
  else
    Emit(Cp437Glyph(byte, width_));
}

// A host that decodes each piece it gets on its own must never see a character cut: the
// block goes to the line whole, and a character that does not fit goes in the next one.
void Utf8CallerLine::Emit(const Utf8Glyph& glyph) {
  if (blockSize_ + glyph.size > kBlockSize) PassBlock();
  std::memcpy(block_.data() + blockSize_, glyph.bytes.data(), glyph.bytes.size());
  blockSize_ += glyph.size;
}

void Utf8CallerLine::EmitHeld(size_t from, size_t to) {
  if (to > from) OutText({reinterpret_cast<const char*>(held_.data()) + from, to - from});
}

void Utf8CallerLine::Out(uint8_t byte) {
  if (blockSize_ == kBlockSize) PassBlock();
  block_[blockSize_++] = static_cast<char>(byte);
}

// Bytes that are each a character of their own, as Out would take them one by one.
void Utf8CallerLine::OutText(std::string_view text) {
  while (!text.empty()) {
    if (blockSize_ == kBlockSize) PassBlock();
    size_t taken = std::min(text.size(), kBlockSize - blockSize_);
    std::copy_n(text.begin(), taken, block_.begin() + blockSize_);
    blockSize_ += taken;
    text.remove_prefix(taken);
  }
}

void Utf8CallerLine::PassBlock() {
  if (blockSize_ == 0) return;
  line_->SendWhole({block_.data(), blockSize_});
  blockSize_ = 0;
}

// The door wants its bytes on the wire: the run is decided as it stands, but a lead
// byte cut from its trail (a key's echo goes out a byte at a time) and an odd run wait.
// They have ended once the door is waiting for the caller: a flush finds them held by
// the last one, nothing sent or read since, and no key waiting whose echo could bring
// the trail.
void Utf8CallerLine::Flush() {
  if (heldSize_ > 0) {
    DecideRun(quietSinceHolding_ && !ReceiveReady());
    quietSinceHolding_ = heldSize_ > 0;
  }
  PassBlock();
  line_->Flush();
}

void Utf8CallerLine::DiscardOutput() {
  ForgetRun();
  quietSinceHolding_ = false;
  blockSize_ = 0;
  line_->DiscardOutput();
}

// One question of the line underneath, which reads its host only when input is waiting.
Line::Status Utf8CallerLine::ReadStatus() {
  Status status = line_->ReadStatus();
  bool keys = readyStart_ < readyEnd_ || (status.receiveReady && ReceiveReady());
  return Status{keys, OutputPending() > 0, status.carrierDetect};
}

std::optional<uint8_t> Utf8CallerLine::Receive() {
  if (!ReceiveReady()) return std::nullopt;
  quietSinceHolding_ = false;
  return ready_[readyStart_++];
}

// A key is ready once the caller's character is whole; ASCII is ready at once.
bool Utf8CallerLine::ReceiveReady() {
  while (readyStart_ == readyEnd_ && line_->ReceiveReady()) {
    readyStart_ = readyEnd_ = 0;
    if (std::optional<uint8_t> byte = line_->Receive()) TakeFromCaller(*byte);
  }
  return readyStart_ < readyEnd_;
}

void Utf8CallerLine::DiscardInput() {
  continuationsLeft_ = 0;
  readyStart_ = readyEnd_ = 0;
  line_->DiscardInput();
}

// One byte of the caller's UTF-8, as GBK. Only well-formed sequences count (no overlong forms,
// no surrogates, nothing past U+10FFFF); the bytes of a broken one are dropped.
void Utf8CallerLine::TakeFromCaller(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0xBF) {
    if (continuationsLeft_ == 0) return;
    if (byte < lowestNext_ || byte > highestNext_) {
      continuationsLeft_ = 0;
      return;
    }
    character_ = character_ << 6 | (byte & 0x3F);
    lowestNext_ = 0x80;
    highestNext_ = 0xBF;
    if (--continuationsLeft_ > 0) return;
    uint16_t pair = GbkPairOf(character_);
    if (pair == 0) {
      Deliver(kNoSuchCharacter);
    } else {
      Deliver(static_cast<uint8_t>(pair >> 8));
      Deliver(static_cast<uint8_t>(pair & 0xFF));
    }
    return;
  }
  continuationsLeft_ = 0;  // a character cut short by the next one is dropped
  auto start = [&](uint8_t bits, int continuations, uint8_t lowest, uint8_t highest) {
    character_ = bits;
    continuationsLeft_ = continuations;
    lowestNext_ = lowest;
    highestNext_ = highest;
  };
  if (byte < 0x80)
    Deliver(byte);
  else if (byte >= 0xC2 && byte <= 0xDF)
    start(byte & 0x1F, 1, 0x80, 0xBF);
  else if (byte >= 0xE0 && byte <= 0xEF)
    start(byte & 0x0F, 2, byte == 0xE0 ? 0xA0 : 0x80, byte == 0xED ? 0x9F : 0xBF);
  else if (byte >= 0xF0 && byte <= 0xF4)
    start(byte & 0x07, 3, byte == 0xF0 ? 0x90 : 0x80, byte == 0xF4 ? 0x8F : 0xBF);
  // C0h, C1h and F5h-FFh never occur in UTF-8.
}

}  // namespace host
