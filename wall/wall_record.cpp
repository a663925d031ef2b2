#include "wall/wall_record.h"

#include <algorithm>

namespace wall {

namespace {

// The texts before the lines, in the order of kRecordFields.
constexpr std::string WallEntry::*kTextsBeforeLines[kFirstLineField] = {
    &WallEntry::name, &WallEntry::date, &WallEntry::time, &WallEntry::place};

template <typename Entry>
auto& TextOf(Entry& entry, size_t field) {
  if (field < kFirstLineField) return entry.*kTextsBeforeLines[field];
  return entry.lines[field - kFirstLineField];
}

void PutText(EntryBytes& bytes, RecordField field, std::string_view text) {
  size_t length = std::min(text.size(), field.capacity);
  bytes[field.offset] = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + field.offset + 1);
}

std::string GetText(const EntryBytes& bytes, RecordField field) {
  size_t length = std::min<size_t>(bytes[field.offset], field.capacity);
  return std::string(bytes.begin() + field.offset + 1, bytes.begin() + field.offset + 1 + length);
}

}  // namespace

const std::string& FieldText(const WallEntry& entry, size_t field) {
  return TextOf(entry, field);
}

std::string& FieldText(WallEntry& entry, size_t field) {
  return TextOf(entry, field);
}

EntryBytes EncodeEntry(const WallEntry& entry) {
  EntryBytes bytes{};
  for (size_t field = 0; field < kRecordFields.size(); ++field)
    PutText(bytes, kRecordFields[field], FieldText(entry, field));
  return bytes;
}

WallEntry DecodeEntry(const EntryBytes& bytes) {
  WallEntry entry;
  for (size_t field = 0; field < kRecordFields.size(); ++field)
    FieldText(entry, field) = GetText(bytes, kRecordFields[field]);
  return entry;
}

}  // namespace wall
