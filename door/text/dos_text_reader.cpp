#include "door/text/dos_text_reader.h"

namespace door {

bool DosTextReader::Refill() {
  if (ended_) return false;
  begun_ = true;
  at_ = 0;
  error_ = files_.Read(handle_, block_.data(), block_.size(), filled_);
  if (error_ != 0) filled_ = 0;
  ended_ = filled_ == 0;
  return !ended_;
}

// The first block holds the whole mark when the text begins with one: a block is read
// whole up to the end of the file, and is never shorter than the mark.
void DosTextReader::SkipByteOrderMark() {
  if (filled_ >= kByteOrderMark.size() &&
      std::equal(kByteOrderMark.begin(), kByteOrderMark.end(), block_.begin()))
    at_ = kByteOrderMark.size();
}

bool DosTextReader::NextLine(std::string& line) {
  line.clear();
  if (!begun_ && Refill()) SkipByteOrderMark();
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
