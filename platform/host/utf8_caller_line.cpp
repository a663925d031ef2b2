#include "platform/host/utf8_caller_line.h"

#include <algorithm>
#include <utility>

#include "charset/gbk.h"
#include "platform/host/charset.h"

namespace host {

namespace {

constexpr uint8_t kEscape = 0x1B;
// Held bytes past this (a screen's row has 80 cells) are decided as they stand.
constexpr size_t kMostHeld = 256;

bool IsDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

}  // namespace

Utf8CallerLine::Utf8CallerLine(std::unique_ptr<Line> line, AmbiguousWidth width)
    : LineAround(std::move(line)), width_(width) {
  held_.reserve(kMostHeld);
  run_.reserve(kMostHeld);
  runOffsets_.reserve(kMostHeld);
}

Utf8CallerLine::~Utf8CallerLine() {
  if (!held_.empty()) DecideRun(true);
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
  if (held_.empty() && byte < 0x80 && blockSize_ < block_.size()) {
    block_[blockSize_++] = static_cast<char>(byte);
    return;
  }
  SendToRun(byte);
}

void Utf8CallerLine::SendToRun(uint8_t byte) {
  if (!held_.empty()) {
    if (TakeIntoRun(byte)) {
      held_.push_back(byte);
      if (held_.size() >= kMostHeld) DecideRun(false);
      if (held_.size() >= kMostHeld) DecideRun(true);
      return;
    }
    DecideRun(true);
  }
  if (gbk::IsLead(byte)) {
    held_.push_back(byte);
    trailDue_ = true;
  } else {
    SendOutsideRun(byte);
  }
}

void Utf8CallerLine::SendOutsideRun(uint8_t byte) {
  if (byte < 0x80)
    Out(byte);  // text, control bytes and escape sequences as they are
  else
    Emit(Cp437Glyph(byte, width_).text());
}

// Whether a byte after held ones belongs to the run: a trail of the lead before it, a
// lead, or part of a colour change (ESC [ digits and ';' m).
bool Utf8CallerLine::TakeIntoRun(uint8_t byte) {
  switch (escape_) {
    case Escape::None:
      if (trailDue_ && gbk::IsTrail(byte)) {
        trailDue_ = false;
        return true;
      }
      if (gbk::IsLead(byte)) {
        trailDue_ = true;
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
      if (byte == 'm') {
        escape_ = Escape::None;
        sequenceLength_ = 0;
        return true;
      }
      if (!IsDigit(byte) && byte != ';') return false;
      break;
  }
  ++sequenceLength_;
  return true;
}

// Sends the held run as Chinese and art. Unless `final`, a last lead whose trail may
// still come stays held, with the art stretch it may end.
void Utf8CallerLine::DecideRun(bool final) {
  size_t end = held_.size() - sequenceLength_;
  run_.clear();
  runOffsets_.clear();
  for (size_t i = 0; i < end; ++i) {
    // Only run bytes stand outside colour changes: ESC [ digits ; m.
    if (held_[i] == kEscape) {
      while (i < end && held_[i] != 'm') ++i;
      continue;
    }
    run_.push_back(held_[i]);
    runOffsets_.push_back(i);
  }
  Cp437Art art = FindCp437Art(run_, final);
  size_t sent = 0;  // held bytes gone out
  size_t k = 0;
  std::string_view characters(reinterpret_cast<const char*>(run_.data()), run_.size());
  while (k < art.undecided) {
    size_t at = runOffsets_[k];
    if (!art.bytes[k] && gbk::CharacterSizeAt(characters, k) == 2) {
      Utf8Glyph chinese = GbkGlyph(run_[k], run_[k + 1], width_);
      // A colour change between the two halves goes before the character.
      EmitHeld(sent, at);
      EmitHeld(at + 1, runOffsets_[k + 1]);
      if (chinese.size != 0) {
        Emit(chinese.text());
      } else {
        EmitAlone(run_[k]);
        EmitAlone(run_[k + 1]);
      }
      sent = runOffsets_[k + 1] + 1;
      k += 2;
      continue;
    }
    EmitHeld(sent, at);
    EmitAlone(run_[k]);
    sent = at + 1;
    ++k;
  }
  if (art.undecided < run_.size()) {
    size_t kept = runOffsets_[art.undecided];
    EmitHeld(sent, kept);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(kept));
    return;
  }
  EmitHeld(sent, held_.size());  // with an escape sequence begun after the run
  held_.clear();
  trailDue_ = false;
  escape_ = Escape::None;
  sequenceLength_ = 0;
}

// A byte of the run that is no part of a character: a trail byte in ASCII's range is
// itself.
void Utf8CallerLine::EmitAlone(uint8_t byte) {
  if (byte < 0x80)
    Out(byte);
  else
    Emit(Cp437Glyph(byte, width_).text());
}

// A host that decodes each piece it gets on its own must never see a character cut: the
// block goes to the line whole, and a character that does not fit goes in the next one.
void Utf8CallerLine::Emit(std::string_view bytes) {
  if (blockSize_ + bytes.size() > block_.size()) PassBlock();
  std::copy(bytes.begin(), bytes.end(), block_.begin() + blockSize_);
  blockSize_ += bytes.size();
}

void Utf8CallerLine::EmitHeld(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) Out(held_[i]);
}

void Utf8CallerLine::Out(uint8_t byte) {
  if (blockSize_ == block_.size()) PassBlock();
  block_[blockSize_++] = static_cast<char>(byte);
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
  if (!held_.empty()) {
    DecideRun(quietSinceHolding_ && !ReceiveReady());
    quietSinceHolding_ = !held_.empty();
  }
  PassBlock();
  line_->Flush();
}

void Utf8CallerLine::DiscardOutput() {
  held_.clear();
  trailDue_ = false;
  escape_ = Escape::None;
  sequenceLength_ = 0;
  quietSinceHolding_ = false;
  blockSize_ = 0;
  line_->DiscardOutput();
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
