#include "door/text/line_editor.h"

#include "charset/gbk.h"
#include "door/text/control_bytes.h"

namespace door {

namespace {

constexpr uint8_t kControlSequenceIntroducer = '[';
constexpr uint8_t kSingleShiftThree = 'O';

// Parameter and intermediate bytes of a sequence, then the final byte that ends it.
constexpr bool IsSequenceMiddle(uint8_t key) {
  return key >= 0x20 && key <= 0x3F;
}
constexpr bool IsSequenceFinal(uint8_t key) {
  return key >= 0x40 && key <= 0x7E;
}

}  // namespace

// A key that cannot belong to the sequence ends it and is taken as typed: an ESC on its
// own (or Alt with a key) is then dropped, and the key after it stays.
bool LineEditor::ContinuesSequence(uint8_t key) {
  if (escape_ == Escape::kEscape &&
      (key == kControlSequenceIntroducer || key == kSingleShiftThree)) {
    escape_ = Escape::kIntroduced;
    return true;
  }
  // The Linux console's F1-F5 are ESC [ [ and a letter.
  if (escape_ == Escape::kIntroduced && key == kControlSequenceIntroducer) {
    escape_ = Escape::kSequence;
    return true;
  }
  if (escape_ != Escape::kEscape && (IsSequenceMiddle(key) || IsSequenceFinal(key))) {
    escape_ = IsSequenceFinal(key) ? Escape::kNone : Escape::kSequence;
    return true;
  }
  escape_ = Escape::kNone;
  return false;
}

LineEditor::Step LineEditor::Take(uint8_t key) {
  if (escape_ != Escape::kNone && ContinuesSequence(key)) return {};
  if (pendingLead_ != 0) {
    uint8_t lead = pendingLead_;
    pendingLead_ = 0;
    if (gbk::IsTrail(key)) {
      line_ += static_cast<char>(lead);
      line_ += static_cast<char>(key);
      return {line_.substr(line_.size() - 2)};
    }
    // Half a character, never shown: Backspace takes it back, any other key drops it.
    if (key == kBackspace) return {};
  }
  if (leadRefused_) {
    leadRefused_ = false;
    if (gbk::IsTrail(key)) return {};  // goes with its lead
  }
  if (key == kCarriageReturn) return {"", true};
  if (key == kBackspace) return EraseLastCharacter();
  if (key == kEscape) {
    escape_ = Escape::kEscape;
    return {};
  }
  return TakeLeadOrByte(key);
}

// A key that does not fit is neither kept nor shown, so the caller sees where the line
// ends; a lead byte waits for its trail, and is taken only with room for both.
LineEditor::Step LineEditor::TakeLeadOrByte(uint8_t key) {
  if (gbk::IsLead(key)) {
    if (line_.size() + 2 > longest_)
      leadRefused_ = true;
    else
      pendingLead_ = key;
    return {};
  }
  if (line_.size() + 1 > longest_) return {};
  // A control byte would act on every reader's terminal: it stands as a dot. TAB stays.
  char byte = IsControlByte(key) && key != kTab ? '.' : static_cast<char>(key);
  line_ += byte;
  return {std::string(1, byte)};
}

// A two-byte character goes whole: both bytes, and both columns on the screen.
LineEditor::Step LineEditor::EraseLastCharacter() {
  size_t size = gbk::LastCharacterSize(line_);
  if (size == 0) return {};
  line_.resize(line_.size() - size);
  return {size == 2 ? "\b\b  \b\b" : "\b \b"};
}

}  // namespace door
