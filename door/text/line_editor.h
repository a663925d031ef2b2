// The editing of one typed line, apart from where its keys come from and where its echo
// goes: the caller's lines and the sysop's local ones edit alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace door {

class LineEditor {
 public:
  explicit LineEditor(size_t longest) : longest_(longest) {}

  // What one key did: the bytes that show it (a character, or the erasure of the last
  // one; nothing for a key that was not taken), and whether it was Enter.
  struct Step {
    std::string echo;
    bool ended = false;
  };
  Step Take(uint8_t key);

  const std::string& line() const { return line_; }

 private:
  bool ContinuesSequence(uint8_t key);
  Step TakeLeadOrByte(uint8_t key);
  Step EraseLastCharacter();

  // Cursor keys and the like come as ESC sequences (ESC [ ... final, ESC O final): they
  // stand for no text, so they are dropped whole.
  enum class Escape { kNone, kEscape, kIntroduced, kSequence };

  size_t longest_;
  std::string line_;
  Escape escape_ = Escape::kNone;
  uint8_t pendingLead_ = 0;   // a lead byte waiting for its trail; 0 for none
  bool leadRefused_ = false;  // the last key was a lead with no room left for its pair
};

}  // namespace door
