#include "tools/pinwall/wall_json.h"

#include <array>
#include <cstdint>
#include <optional>

#include "tools/pinwall/wall_check.h"
#include "tools/pinwall/wall_text.h"

namespace pinwall {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::string_view kVersion = "1";

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    } else {
      // Bytes from 0x80 up are parts of UTF-8 characters and go out unchanged.
      out += c;
    }
  }
  return out + "\"";
}

std::string HexByte(char c) {
  auto byte = static_cast<uint8_t>(c);
  return {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

std::string JsonText(std::string_view bytes) {
  if (std::optional<std::string> utf8 = ExactUtf8(bytes)) return JsonString(*utf8);
  std::string hex;
  for (char c : bytes) hex += HexByte(c);
  return "{\"hex\": \"" + hex + "\"}";
}

// The member that holds an entry's lines; the fields before them are members by their names.
constexpr std::string_view kLinesMember = "lines";

// An entry's members, in the order the export writes them.
constexpr std::array<std::string_view, wall::kFirstLineField + 1> EntryMembers() {
  std::array<std::string_view, wall::kFirstLineField + 1> names{};
  for (size_t field = 0; field < wall::kFirstLineField; ++field)
    names[field] = wall::kRecordFields[field].name;
  names[wall::kFirstLineField] = kLinesMember;
  return names;
}

std::string EntryJson(const wall::WallEntry& entry) {
  std::string json = "    {\n";
  for (size_t field = 0; field < wall::kFirstLineField; ++field)
    json += "      \"" + std::string(wall::kRecordFields[field].name) +
            "\": " + JsonText(wall::FieldText(entry, field)) + ",\n";
  json += "      \"" + std::string(kLinesMember) + "\": [\n";
  for (int line = 0; line < wall::kLineCount; ++line)
    json += "        " + JsonText(entry.lines[line]) + (line + 1 < wall::kLineCount ? ",\n" : "\n");
  return json + "      ]\n    }";
}

// A value that must be of `kind`; `what` names it in the message.
const JsonValue& Expect(const JsonValue& value, JsonValue::Kind kind, const std::string& what) {
  // Indexed by the Kind's number, so the order must stay that of the enum: Null, Boolean, Number,
  // String, Array, Object.
  static constexpr std::string_view kKinds[] = {"null",     "true or false", "a number",
                                                "a string", "an array",      "an object"};
  if (value.kind != kind)
    throw JsonError(value.position,
                    what + " must be " + std::string(kKinds[static_cast<int>(kind)]));
  return value;
}

// The members of `object` by name, each there exactly once: no more, no fewer.
template <size_t N>
std::array<const JsonValue*, N> Members(const JsonValue& object, const std::string& what,
                                        const std::array<std::string_view, N>& names) {
  Expect(object, JsonValue::Kind::Object, what);
  // The braces set the pointers to null, and a null left at the end marks a missing member. The
  // pointers lead into `object`, which must outlive them.
  std::array<const JsonValue*, N> found{};
  for (const auto& [name, value] : object.members) {
    size_t index = 0;
    while (index < N && names[index] != name) ++index;
    // Reported at the member's value, since the parsed tree keeps no position for names.
    if (index == N) throw JsonError(value.position, what + ": unknown member \"" + name + "\"");
    // Results stand in the order of `names`, whatever the order in the document. A second member
    // of the same name would overwrite the first here; the parser has already refused such a
    // document.
    found[index] = &value;
  }
  for (size_t index = 0; index < N; ++index)
    if (found[index] == nullptr)
      throw JsonError(object.position,
                      what + ": member \"" + std::string(names[index]) + "\" missing");
  return found;
}

// Gives -1 for a character that is no hexadecimal digit; both cases of the letters are accepted.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HexBytes(const JsonValue& value, const std::string& what) {
  const std::string& hex = Expect(value, JsonValue::Kind::String, what).text;
  // An even length guarantees that hex[at + 1] exists in the loop below.
  if (hex.size() % 2 != 0) throw JsonError(value.position, what + ": odd number of digits");
  std::string bytes;
  for (size_t at = 0; at < hex.size(); at += 2) {
    int high = HexValue(hex[at]), low = HexValue(hex[at + 1]);
    if (high < 0 || low < 0) throw JsonError(value.position, what + ": not hexadecimal digits");
    // The first digit is the high half: "b0" gives 11 << 4 | 0 = 176, the byte 0xB0.
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

// A TEXT of at most `capacity` bytes.
std::string Text(const JsonValue& value, const std::string& what, size_t capacity) {
  std::string bytes;
  if (value.kind == JsonValue::Kind::Object) {
    bytes = HexBytes(*Members<1>(value, what, {"hex"})[0], what + " hex");
  } else {
    std::optional<std::string> gb2312 =
        ExactGb2312(Expect(value, JsonValue::Kind::String, what).text);
    if (!gb2312) throw JsonError(value.position, what + ": a character GB2312 lacks");
    bytes = std::move(*gb2312);
  }
  if (bytes.size() > capacity)
    throw JsonError(value.position, what + " is " + std::to_string(bytes.size()) +
                                        " bytes, more than " + std::to_string(capacity));
  // The door would send it to every reader, whose terminal would act on it.
  if (size_t at = FindStrayControlByte(bytes); at != std::string::npos)
    throw JsonError(value.position, what + ": control byte " + HexByte(bytes[at]) + " at byte " +
                                        std::to_string(at + 1) +
                                        ", which a reader's terminal would act on");
  return bytes;
}

// The field's text, as `value` gives it.
void ReadField(const JsonValue& value, const std::string& what, size_t field,
               wall::WallEntry& entry) {
  const wall::RecordField& record = wall::kRecordFields[field];
  wall::FieldText(entry, field) =
      Text(value, what + " " + std::string(record.name), record.capacity);
}

wall::WallEntry Entry(const JsonValue& value, const std::string& what) {
  auto members = Members(value, what, EntryMembers());
  wall::WallEntry entry;
  for (size_t field = 0; field < wall::kFirstLineField; ++field)
    ReadField(*members[field], what, field, entry);
  const std::string linesWhat = what + " " + std::string(kLinesMember);
  const JsonValue& lines =
      Expect(*members[wall::kFirstLineField], JsonValue::Kind::Array, linesWhat);
  if (lines.items.size() != wall::kLineCount)
    throw JsonError(lines.position, linesWhat + ": " + std::to_string(lines.items.size()) +
                                        " lines instead of " + std::to_string(wall::kLineCount));
  for (int line = 0; line < wall::kLineCount; ++line)
    ReadField(lines.items[line], what, wall::kFirstLineField + line, entry);
  return entry;
}

}  // namespace

// Entries bring no line break of their own at the end, so the separator before each supplies it. A
// wall without entries closes the bracket at once and gives "entries": [].
std::string WallToJson(const std::vector<wall::WallEntry>& entries) {
  std::string json = "{\n  \"version\": " + std::string(kVersion) + ",\n  \"entries\": [";
  for (size_t index = 0; index < entries.size(); ++index)
    json += (index == 0 ? "\n" : ",\n") + EntryJson(entries[index]);
  return json + (entries.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

std::vector<wall::WallEntry> WallFromJson(std::string_view document) {
  // The member pointers and `list` below lead into this tree, so it must live until the entries
  // are built.
  JsonValue root = ParseJson(document);
  auto members = Members<2>(root, "the wall", {"version", "entries"});
  // Compared as written and not by value, so 1.0 and 1e0 are refused although they equal 1.
  if (Expect(*members[0], JsonValue::Kind::Number, "version").text != kVersion)
    throw JsonError(members[0]->position, "version " + members[0]->text + " is not known");
  const JsonValue& list = Expect(*members[1], JsonValue::Kind::Array, "entries");
  if (list.items.size() > static_cast<size_t>(wall::kEntriesKept))
    throw JsonError(list.position, std::to_string(list.items.size()) + " entries, more than " +
                                       std::to_string(wall::kEntriesKept));
  std::vector<wall::WallEntry> entries;
  for (const JsonValue& item : list.items) {
    // Entries are appended at the end of the loop body, so the size so far plus 1 is the number of
    // the current one.
    std::string what = "entry " + std::to_string(entries.size() + 1);
    wall::WallEntry entry = Entry(item, what);
    // Names are compared in their GB2312 bytes, after conversion, so a name given as hex also
    // matches the same name given as text.
    for (size_t earlier = 0; earlier < entries.size(); ++earlier)
      if (SameCaller(entries[earlier].name, entry.name))
        throw JsonError(item.position,
                        what + ": the same caller as entry " + std::to_string(earlier + 1));
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace pinwall
