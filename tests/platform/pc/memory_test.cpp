#include "platform/pc/memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

// Drivers read back what they never wrote (an empty text, a zero far pointer): fresh
// memory must read 0 everywhere, its first and last bytes and across every page.
TEST(MemoryTest, StartsAllZero) {
  Memory memory;
  for (uint32_t linear = 0; linear < Memory::kSize; linear += 4093) {
    FarPointer at{static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF)};
    ASSERT_EQ(memory.Read(at), 0) << "at linear " << linear;
  }
  EXPECT_EQ(memory.Read(FarPointer{0xFFFF, 0x000F}), 0);
  EXPECT_EQ(memory.ReadText(FarPointer{0x9000, 0}, 10), std::string(1, '\0'));
}

// A segment and offset past the top of the megabyte wrap to its bottom, as on an 8086.
TEST(MemoryTest, AddressesWrapAtOneMegabyte) {
  Memory memory;
  memory.Write(FarPointer{0xFFFF, 0x0010}, 0x5A);
  EXPECT_EQ(memory.Read(FarPointer{0, 0}), 0x5A);
  memory.WriteWord(FarPointer{0xFFFF, 0x000F}, 0x1234);
  EXPECT_EQ(memory.Read(FarPointer{0xFFFF, 0x000F}), 0x34);
  EXPECT_EQ(memory.Read(FarPointer{0, 0}), 0x12);
}

// A block goes on within its segment, its offset wrapping, and past the top of the
// megabyte at its bottom; read back, it comes in the pieces it lies in.
TEST(MemoryTest, BlocksWrapAsTheirBytesDo) {
  struct Case {
    FarPointer at;
    FarPointer wrapsTo;
  };
  const Case cases[] = {{{0x2000, 0xFFFE}, {0x2000, 0}}, {{0xFFFF, 0x000E}, {0, 0}}};
  for (const Case& c : cases) {
    Memory memory;
    memory.WriteBytes(c.at, "wxyz");
    EXPECT_EQ(memory.Read(Advance(c.at, 1)), 'x');
    EXPECT_EQ(memory.Read(c.wrapsTo), 'y');
    EXPECT_EQ(memory.Read(Advance(c.wrapsTo, 1)), 'z');
    std::vector<std::string> pieces;
    memory.ReadPieces(c.at, 4, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    EXPECT_EQ(pieces, (std::vector<std::string>{"wx", "yz"}));
  }
  Memory memory;
  memory.WriteBytes(FarPointer{0x3000, 0}, "one piece");
  std::vector<std::string> pieces;
  memory.ReadPieces(FarPointer{0x3000, 4}, 5,
                    [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
  EXPECT_EQ(pieces, std::vector<std::string>{"piece"});
}

TEST(MemoryTest, FarPointersAndTextsKeepTheirLayout) {
  Memory memory;
  FarPointer block = memory.Allocate(32);
  memory.WriteFarPointer(block, FarPointer{0xB800, 0x0102});
  EXPECT_EQ(memory.ReadWord(block), 0x0102);  // offset first
  EXPECT_EQ(memory.ReadWord(Advance(block, 2)), 0xB800);
  EXPECT_EQ(memory.ReadFarPointer(block).segment, 0xB800);

  FarPointer text = memory.Allocate(16);
  EXPECT_EQ(text.segment, block.segment + 2);  // 32 bytes are two paragraphs
  memory.WriteBytes(text, std::string("QDIGI\0rest", 10));
  EXPECT_EQ(memory.ReadText(text, 64), std::string("QDIGI\0", 6));
  EXPECT_EQ(memory.ReadText(text, 3), "QDI");
}

}  // namespace
}  // namespace pc
