// The wall tool's strict JSON reader (RFC 8259) on Debian's nlohmann-json: the values
// with the line and column where each starts, and anything malformed rejected with the
// line and column where it goes wrong. Strings must be UTF-8; lone surrogates, duplicate
// member names, a byte order mark and nesting past what a wall needs are errors.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pinwall {

struct JsonPosition {
  size_t line = 1;    // from 1
  size_t column = 1;  // from 1, in bytes
};

// Malformed JSON, or JSON that is not a wall: what is wrong and where.
class JsonError : public std::runtime_error {
 public:
  JsonError(JsonPosition position, const std::string& message)
      : std::runtime_error(message), position(position) {}
  JsonPosition position;
};

struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  // Defined out of line: clang cannot complete the pair in `members` inside the class.
  JsonValue();
  Kind kind = Kind::Null;
  JsonPosition position;  // where the value starts
  bool boolean = false;
  std::string text;  // a string's UTF-8 contents, or a number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in document order
};

// The one value of `document`, with nothing but white space around it.
JsonValue ParseJson(std::string_view document);

}  // namespace pinwall
