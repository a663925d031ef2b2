#include "door/text/dos_text_reader.h"

namespace door {

bool DosTextReader::Refill() {
  if (ended_) return false;
  at_ = 0;
  error_ = files_.Read(handle_, block_.data(), block_.size(), filled_);
  if (error_ != 0) filled_ = 0;
  ended_ = filled_ == 0;
  return !ended_;
}

bool DosTextReader::NextLine(std::string& line) {
  line.clear();
  bool lineOpen = false;
  while (std::optional<uint8_t> c = NextByte()) {
    bool lineFeedOfCrLf = *c == kLineFeed && afterCr_;
    afterCr_ = *c == kCarriageReturn;
    if (lineFeedOfCrLf) continue;
    if (*c == kCarriageReturn || *c == kLineFeed) return true;
    lineOpen = true;
    if (line.size() < kLineLimit) line += static_cast<char>(*c);
  }
  return lineOpen;
}

}  // namespace door
