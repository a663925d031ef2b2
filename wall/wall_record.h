// One entry of the wall file as it lies on the disk: 492 bytes, nine counted texts end to
// end, each a length byte and then its capacity of bytes. The door, its viewer and the
// sysop's tool all go through this layout; it needs nothing of the door or the PC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wall {

inline constexpr size_t kEntrySize = 492;
inline constexpr size_t kNameCapacity = 35;
inline constexpr size_t kLineCapacity = 80;
inline constexpr int kLineCount = 5;
inline constexpr int kEntriesKept = 20;

// Where a counted text lies in the record: its length byte, then `capacity` bytes.
struct RecordField {
  std::string_view name;  // as the sysop's tool names it
  size_t offset;
  size_t capacity;
};

// The fields in their order on the disk; the message lines come last.
inline constexpr size_t kFirstLineField = 4;
inline constexpr std::array<RecordField, kFirstLineField + kLineCount> kRecordFields = {{
    {"name", 0, kNameCapacity},
    {"date", 36, 8},
    {"time", 45, 5},
    {"place", 51, 35},
    {"line 1", 87, kLineCapacity},
    {"line 2", 168, kLineCapacity},
    {"line 3", 249, kLineCapacity},
    {"line 4", 330, kLineCapacity},
    {"line 5", 411, kLineCapacity},
}};

constexpr bool FieldsFillTheRecord() {
  size_t next = 0;
  for (const RecordField& field : kRecordFields) {
    if (field.offset != next) return false;
    next = field.offset + 1 + field.capacity;
  }
  return next == kEntrySize;
}
static_assert(FieldsFillTheRecord(), "the fields lie end to end and fill the record");

struct WallEntry {
  std::string name, date, time, place;
  std::array<std::string, kLineCount> lines;
};

// The text of `entry` that kRecordFields[field] stores.
const std::string& FieldText(const WallEntry& entry, size_t field);
std::string& FieldText(WallEntry& entry, size_t field);

using EntryBytes = std::array<uint8_t, kEntrySize>;

// Each field a length byte and its capacity of bytes; a longer text is cut to the
// capacity (even inside a two-byte character), the unused bytes are 0.
EntryBytes EncodeEntry(const WallEntry& entry);
// A length byte above its field's capacity is read as the capacity.
WallEntry DecodeEntry(const EntryBytes& bytes);

}  // namespace wall
