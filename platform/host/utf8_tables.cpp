#include "platform/host/utf8_tables.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/host/box_drawing.h"
#include "platform/host/charset.h"

namespace host {

namespace {

constexpr uint8_t kFirstGb2312Byte = 0xA1;
constexpr size_t kGb2312Bytes = 94;  // A1h-FEh, for the lead and the trail alike

// Unicode terminals draw characters from here on two columns wide; GB2312's letters,
// punctuation, arrows and box lines below it take one.
constexpr char32_t kFirstWideCharacter = 0x2E80;

// `second` fills the second column of a character drawn one column wide.
Utf8Glyph GlyphOf(char32_t character, std::optional<char32_t> second) {
  std::string utf8 = EncodeUtf8(character);
  if (second) utf8 += EncodeUtf8(*second);
  Utf8Glyph glyph;
  utf8.copy(glyph.bytes.data(), glyph.bytes.size());
  glyph.size = static_cast<uint8_t>(utf8.size());
  return glyph;
}

struct Gb2312Tables {
  std::array<Utf8Glyph, kGb2312Bytes * kGb2312Bytes> glyphs;
  std::array<uint16_t, 0x10000> pairs{};  // by character; GB2312 lies within the BMP
};

std::unique_ptr<Gb2312Tables> BuildGb2312Tables() {
  auto tables = std::make_unique<Gb2312Tables>();
  for (size_t lead = 0; lead < kGb2312Bytes; ++lead) {
    for (size_t trail = 0; trail < kGb2312Bytes; ++trail) {
      auto leadByte = static_cast<uint8_t>(kFirstGb2312Byte + lead);
      auto trailByte = static_cast<uint8_t>(kFirstGb2312Byte + trail);
      std::optional<char32_t> character = Gb2312PairToUnicode(leadByte, trailByte);
      if (!character || *character >= tables->pairs.size()) continue;
      std::optional<char32_t> second;
      if (*character < kFirstWideCharacter) second = SecondColumnOf(*character);
      tables->glyphs[lead * kGb2312Bytes + trail] = GlyphOf(*character, second);
      uint16_t& pair = tables->pairs[*character];
      if (pair == 0) pair = static_cast<uint16_t>(leadByte << 8 | trailByte);
    }
  }
  return tables;
}

const Gb2312Tables& Gb2312() {
  static const std::unique_ptr<Gb2312Tables> tables = BuildGb2312Tables();
  return *tables;
}

}  // namespace

const Utf8Glyph& Gb2312Glyph(uint8_t lead, uint8_t trail) {
  static const Utf8Glyph kNone;
  if (!IsGb2312Byte(lead) || !IsGb2312Byte(trail)) return kNone;
  return Gb2312().glyphs[(lead - kFirstGb2312Byte) * kGb2312Bytes + (trail - kFirstGb2312Byte)];
}

const Utf8Glyph& Cp437Glyph(uint8_t byte) {
  static const std::array<Utf8Glyph, 0x100> glyphs = [] {
    std::array<Utf8Glyph, 0x100> built;
    for (size_t b = 0; b < built.size(); ++b)
      built[b] = GlyphOf(Cp437ToUnicode(static_cast<uint8_t>(b)), std::nullopt);
    return built;
  }();
  return glyphs[byte];
}

uint16_t Gb2312PairOf(char32_t character) {
  const auto& pairs = Gb2312().pairs;
  return character < pairs.size() ? pairs[character] : 0;
}

}  // namespace host
