#include "platform/pc/memory.h"

#include <cstring>
#include <new>

namespace pc {

// calloc hands out a block this large as fresh zero pages: only the few a driver writes
// ever become resident, where a zero-filled vector would touch the whole megabyte.
Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
  if (bytes_ == nullptr) throw std::bad_alloc();
}

void Memory::WriteBytes(FarPointer at, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t length = PieceLength(at, bytes.size());
    std::memcpy(&bytes_[Linear(at)], bytes.data(), length);
    bytes.remove_prefix(length);
    at = Advance(at, static_cast<uint16_t>(length));
  }
}

std::string Memory::ReadText(FarPointer at, size_t limit) const {
  std::string text;
  while (text.size() < limit) {
    uint8_t byte = Read(Advance(at, static_cast<uint16_t>(text.size())));
    text += static_cast<char>(byte);
    if (byte == 0) break;
  }
  return text;
}

uint16_t Memory::ReadWord(FarPointer at) const {
  return static_cast<uint16_t>(Read(at) | (Read(Advance(at, 1)) << 8));
}

void Memory::WriteWord(FarPointer at, uint16_t value) {
  Write(at, static_cast<uint8_t>(value & 0xFF));
  Write(Advance(at, 1), static_cast<uint8_t>(value >> 8));
}

FarPointer Memory::ReadFarPointer(FarPointer at) const {
  return FarPointer{ReadWord(Advance(at, 2)), ReadWord(at)};
}

void Memory::WriteFarPointer(FarPointer at, FarPointer value) {
  WriteWord(at, value.offset);
  WriteWord(Advance(at, 2), value.segment);
}

FarPointer Memory::Allocate(uint16_t size) {
  FarPointer block{nextSegment_, 0};
  nextSegment_ = static_cast<uint16_t>(nextSegment_ + (size + 15) / 16);
  return block;
}

}  // namespace pc
