#include "tools/pinwall/wall_check.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "charset/gbk.h"
#include "door/text/control_glyphs.h"
#include "door/text/text.h"
#include "tools/pinwall/wall_text.h"
#include "wall/wall_record.h"

namespace pinwall {

namespace {

// Whether a byte that stands alone in `text` (no part of a two-byte character) passes
// `test`.
template <typename Test>
bool HoldsLoneByte(std::string_view text, Test test) {
  for (size_t at = 0, size = 0; at < text.size(); at += size) {
    size = gbk::CharacterSizeAt(text, at);
    if (size == 1 && test(static_cast<uint8_t>(text[at]))) return true;
  }
  return false;
}

// A lead byte with no trail after it is half a character, which the door never stores.
bool HoldsHalfCharacters(std::string_view text) {
  return HoldsLoneByte(text, [](uint8_t byte) { return gbk::IsLead(byte); });
}

// The rescue of a wall with a cut-off record after `records` whole ones.
std::string WhatTrimKeeps(size_t records) {
  if (records == 0) return "leaving an empty wall";
  if (records == 1) return "keeping the whole entry before them";
  return "keeping the " + std::to_string(records) + " whole entries before them";
}

}  // namespace

size_t FindStrayControlByte(std::string_view text) {
  size_t at = door::FindControlByte(text);
  while (at != std::string_view::npos && text[at] == '\t') at = door::FindControlByte(text, at + 1);
  return at;
}

// Both names go through the same upper-casing, so "Ann" and "ANN" are one caller.
bool SameCaller(std::string_view name, std::string_view other) {
  return door::UpperCaseText(name) == door::UpperCaseText(other);
}

std::vector<std::string> CheckWall(std::string_view bytes) {
  std::vector<std::string> faults;
  size_t records = bytes.size() / wall::kEntrySize;
  std::vector<std::string> names;
  for (size_t record = 0; record < records; ++record) {
    wall::EntryBytes entry;
    std::copy_n(bytes.begin() + record * wall::kEntrySize, wall::kEntrySize, entry.begin());
    std::string number = "entry " + std::to_string(record + 1);
    for (const wall::RecordField& field : wall::kRecordFields) {
      std::string fieldName(field.name);
      size_t length = entry[field.offset];
      if (length > field.capacity) {
        faults.push_back(number + ": " + fieldName + " length " + std::to_string(length) +
                         ", more than its capacity of " + std::to_string(field.capacity));
        continue;
      }
      std::string_view text(reinterpret_cast<const char*>(entry.data()) + field.offset + 1, length);
      if (FindStrayControlByte(text) != std::string_view::npos)
        faults.push_back(number + ": control bytes in " + fieldName + " (" + DisplayText(text) +
                         ")");
      if (HoldsHalfCharacters(text))
        faults.push_back(number + ": half a character in " + fieldName + " (" + DisplayText(text) +
                         ")");
    }
    std::string name = wall::DecodeEntry(entry).name;
    auto earlier = std::find_if(names.begin(), names.end(),
                                [&](const std::string& other) { return SameCaller(name, other); });
    if (earlier != names.end())
      faults.push_back(number + ": the same caller as entry " +
                       std::to_string(earlier - names.begin() + 1) + " (" + DisplayText(name) +
                       "); the door only ever finds the first");
    names.push_back(std::move(name));
  }
  if (records > static_cast<size_t>(wall::kEntriesKept))
    faults.push_back(std::to_string(records) + " entries, more than the " +
                     std::to_string(wall::kEntriesKept) + " the door keeps");
  if (size_t rest = bytes.size() % wall::kEntrySize)
    faults.push_back("length " + std::to_string(bytes.size()) + " is not a multiple of " +
                     std::to_string(wall::kEntrySize) + ": " + std::to_string(rest) +
                     " bytes of a cut-off record at the end; pinwall trim drops them, " +
                     WhatTrimKeeps(records));
  return faults;
}

}  // namespace pinwall
