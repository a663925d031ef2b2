// Reading a DOS text file as DOS programs do. The text ends at the SUB byte (Ctrl-Z) or
// at the end of the file, whichever comes first; a read error ends it too, and is kept
// for a caller that must not take a short text for a whole one.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/text/control_bytes.h"
#include "platform/pc/dos_files.h"

namespace door {

class DosTextReader {
 public:
  // Bytes a line keeps; the bytes past them are read and skipped.
  static constexpr size_t kLineLimit = 255;

  // Reads the open file `handle` in blocks of `blockSize` bytes (at least the byte-order
  // mark's three); the caller closes it.
  DosTextReader(pc::DosFiles& files, pc::DosFiles::Handle handle, size_t blockSize = 512)
      : files_(files),
        handle_(handle),
        blockSize_(std::max(blockSize, kByteOrderMark.size())),
        block_(std::make_unique_for_overwrite<uint8_t[]>(blockSize_)) {}

  // The text byte by byte, line ends included; none from the end of the text on.
  std::optional<uint8_t> NextByte() {
    if (at_ == filled_ && !Refill()) return std::nullopt;
    uint8_t c = block_[at_];
    if (c == kEndOfText) {
      ended_ = true;
      return std::nullopt;
    }
    ++at_;
    return c;
  }

  // The next bytes of the text at once: up to and including the next LF, or up to the
  // SUB or the end of the block read so far. Empty from the end of the text on. The view
  // holds until the next call.
  std::string_view NextRun();

  // The text line by line: CR LF, a lone CR and a lone LF each end a line, and the last
  // line counts without a line end. False, and `line` empty, once the text has ended.
  // A UTF-8 byte-order mark at the start of the text, which Windows editors write, is
  // skipped: it is no part of the first line.
  bool NextLine(std::string& line);

  // The DOS error number of the read that ended the text, or 0.
  int error() const { return error_; }

 private:
  static constexpr std::array<uint8_t, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};

  bool Refill();
  void SkipByteOrderMark();

  pc::DosFiles& files_;
  pc::DosFiles::Handle handle_;
  size_t blockSize_;
  // Not cleared first: only the bytes read are ever looked at, and a large block then
  // takes memory only for what a short file fills.
  std::unique_ptr<uint8_t[]> block_;
  size_t filled_ = 0, at_ = 0;
  bool begun_ = false;  // a block has been read
  bool ended_ = false, afterCr_ = false;
  int error_ = 0;
};

}  // namespace door
