/*
 * Finds a box-drawing character's arms in one table of weights, four digits a character in code
 * point order. BoxArmsOf reduces the digits to present or absent, while SecondColumnOf uses the
 * rightward weight to choose the line that runs on; for both, empty text from ArmsText means a
 * character outside the table.
 */
#include "platform/host/box_drawing.h"

#include <string_view>

namespace host {

namespace {

constexpr char32_t kFirstBox = U'─';
constexpr char32_t kLastBox = U'╋';

// Each character's arms up, right, down and left: 0 none, 1 light, 2 heavy.
constexpr std::string_view kArms =
    "01010202101020200101020210102020"  // ─ ━ │ ┃ ┄ ┅ ┆ ┇
    "01010202101020200110021001200220"  // ┈ ┉ ┊ ┋ ┌ ┍ ┎ ┏
    "00110012002100221100120021002200"  // ┐ ┑ ┒ ┓ └ ┕ ┖ ┗
    "10011002200120021110121021101120"  // ┘ ┙ ┚ ┛ ├ ┝ ┞ ┟
    "21202210122022201011101220111021"  // ┠ ┡ ┢ ┣ ┤ ┥ ┦ ┧
    "20212012102220220111011202110212"  // ┨ ┩ ┪ ┫ ┬ ┭ ┮ ┯
    "01210122022102221101110212011202"  // ┰ ┱ ┲ ┳ ┴ ┵ ┶ ┷
    "21012102220122021111111212111212"  // ┸ ┹ ┺ ┻ ┼ ┽ ┾ ┿
    "21111121212121122211112212212212"  // ╀ ╁ ╂ ╃ ╄ ╅ ╆ ╇
    "1222212222212222";                 // ╈ ╉ ╊ ╋

static_assert(kArms.size() == (kLastBox - kFirstBox + 1) * 4);

// The dashed horizontal lines, which run on as themselves.
constexpr std::u32string_view kDashedLines = U"┄┅┈┉";

std::string_view ArmsText(char32_t character) {
  if (character < kFirstBox || character > kLastBox) return {};
  // U+2501 is one past the first, so its digits start at 4: "0202", heavy right and left.
  return kArms.substr((character - kFirstBox) * 4, 4);
}

}  // namespace

std::optional<BoxArms> BoxArmsOf(char32_t character) {
  std::string_view arms = ArmsText(character);
  if (arms.empty()) return std::nullopt;
  return BoxArms{arms[0] != '0', arms[1] != '0', arms[2] != '0', arms[3] != '0'};
}

char32_t SecondColumnOf(char32_t character) {
  std::string_view arms = ArmsText(character);
  if (arms.empty() || arms[1] == '0') return U' ';
  // Must come before the weight test: ┅ has a heavy right arm and would otherwise run on as a
  // solid ━.
  if (kDashedLines.find(character) != std::u32string_view::npos) return character;
  return arms[1] == '2' ? U'━' : U'─';
}

}  // namespace host
