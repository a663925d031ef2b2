// The PC's conventional memory, for what DOS programs and drivers hand each other by far
// pointer (a driver's identification text, a structure filled in by the driver).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/far_pointer.h"

namespace pc {

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;  // 1 MiB

  Memory();

  uint8_t Read(FarPointer at) const { return bytes_[Linear(at)]; }
  void Write(FarPointer at, uint8_t value) { bytes_[Linear(at)] = value; }
  // The bytes go on within the segment of `at`, its offset wrapping as a program's
  // does, and an address past the last byte wraps to the first.
  void WriteBytes(FarPointer at, std::string_view bytes);
  // The `count` bytes from `at`, taken as WriteBytes lays them, handed to `take` as
  // they lie in memory: in one piece, or in more where the offset or the address wraps.
  template <typename Take>
  void ReadPieces(FarPointer at, size_t count, Take take) const {
    while (count > 0) {
      size_t length = PieceLength(at, count);
      take(std::string_view(reinterpret_cast<const char*>(&bytes_[Linear(at)]), length));
      count -= length;
      at = Advance(at, static_cast<uint16_t>(length));
    }
  }
  // The zero-terminated text at `at`, terminator included, at most `limit` bytes.
  std::string ReadText(FarPointer at, size_t limit) const;
  uint16_t ReadWord(FarPointer at) const;
  void WriteWord(FarPointer at, uint16_t value);
  FarPointer ReadFarPointer(FarPointer at) const;  // offset first, then segment
  void WriteFarPointer(FarPointer at, FarPointer value);

  // A block of `size` bytes for a program or driver, paragraph aligned; kept for the run.
  FarPointer Allocate(uint16_t size);

 private:
  static uint32_t Linear(FarPointer at) {
    return ((uint32_t{at.segment} << 4) + at.offset) % kSize;
  }
  // How many of `count` bytes from `at` lie one after the other in memory.
  static size_t PieceLength(FarPointer at, size_t count) {
    size_t toSegmentEnd = 0x10000 - size_t{at.offset};
    size_t toMemoryEnd = kSize - Linear(at);
    return std::min(count, std::min(toSegmentEnd, toMemoryEnd));
  }

  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
  uint16_t nextSegment_ = 0x1000;
};

}  // namespace pc
