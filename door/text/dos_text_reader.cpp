#include "door/text/dos_text_reader.h"

#include <cstring>

namespace door {

bool DosTextReader::Refill() {
  if (ended_) return false;
  begun_ = true;
  at_ = 0;
  error_ = files_.Read(handle_, block_.get(), blockSize_, filled_);
  if (error_ != 0) filled_ = 0;
  ended_ = filled_ == 0;
  return !ended_;
}

std::string_view DosTextReader::NextRun() {
  if (at_ == filled_ && !Refill()) return {};
  const char* start = reinterpret_cast<const char*>(block_.get()) + at_;
  size_t left = filled_ - at_;
  const void* lineFeed = std::memchr(start, kLineFeed, left);
  size_t length = lineFeed ? static_cast<const char*>(lineFeed) - start + 1 : left;
  if (const void* end = std::memchr(start, kEndOfText, length)) {
    length = static_cast<const char*>(end) - start;
    ended_ = true;
  }
  at_ += length;
  return std::string_view(start, length);
}

// The first block holds the whole mark when the text begins with one: a block is read
// whole up to the end of the file, and is never shorter than the mark.
void DosTextReader::SkipByteOrderMark() {
  if (filled_ >= kByteOrderMark.size() &&
      std::equal(kByteOrderMark.begin(), kByteOrderMark.end(), block_.get()))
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
