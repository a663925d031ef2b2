#include "tools/pinwall/json_parser.h"

#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace pinwall {

namespace {

using Json = nlohmann::json;

// Deep enough for any wall; a hostile document cannot exhaust the stack of the work
// that walks the tree.
constexpr size_t kMaxDepth = 32;

// The library's diagnoses in the tool's own short words: the first phrase found in the
// library's message names the fault.
constexpr std::pair<std::string_view, std::string_view> kFaultTexts[] = {
    {"unexpected end of input", "unexpected end"},
    {"; expected end of input", "unexpected text after the JSON value"},
    {"; expected string literal", "expected a member name"},
    {"; expected ':'", "expected ':'"},
    {"; expected ']'", "expected ',' or ']'"},
    {"; expected '}'", "expected ',' or '}'"},
    {"missing closing quote", "unterminated string"},
    {"must be followed by 4 hex digits", "expected a hexadecimal digit"},
    {"surrogate U+D800..U+DBFF", "lone high surrogate"},
    {"surrogate U+DC00..U+DFFF", "lone low surrogate"},
    {"forbidden character after backslash", "unknown escape"},
    {"control character", "control character in a string"},
    {"ill-formed UTF-8", "invalid UTF-8"},
    {"invalid number", "expected a digit"},
    {"number overflow", "number out of range"},
    {"; expected '[', '{', or a literal", "expected a value"},
    {"invalid literal", "expected a value"},
};

std::string FaultText(std::string_view message) {
  for (const auto& [phrase, text] : kFaultTexts)
    if (message.find(phrase) != std::string::npos) return std::string(text);
  size_t dash = message.find(" - ");
  return std::string(dash == std::string_view::npos ? message : message.substr(dash + 3));
}

// Builds the tree from the library's events. They come in document order, and the text
// up to each one is valid JSON, so a value starts past white space, at most one
// separator and the tokens already reported.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::string_view document) : document_(document) {}

  JsonValue Take() { return std::move(root_); }

  bool null() {
    Add(JsonValue::Kind::Null);
    return true;
  }
  bool boolean(bool value) {
    Add(JsonValue::Kind::Boolean).boolean = value;
    return true;
  }
  bool number_integer(Json::number_integer_t) { return Number(); }
  bool number_unsigned(Json::number_unsigned_t) { return Number(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return Number(); }
  bool string(Json::string_t& text) {
    Add(JsonValue::Kind::String).text = std::move(text);
    return true;
  }
  bool binary(Json::binary_t&) { return false; }  // JSON text has none
  bool start_object(size_t) {
    open_.push_back(&Add(JsonValue::Kind::Object));
    return true;
  }
  bool key(Json::string_t& name) {
    JsonPosition position = PositionAt(NextToken());
    PassToken();
    std::vector<std::pair<std::string, JsonValue>>& members = open_.back()->members;
    for (const auto& member : members)
      if (member.first == name) throw JsonError(position, "member \"" + name + "\" twice");
    members.emplace_back(std::move(name), JsonValue());
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(size_t) {
    open_.push_back(&Add(JsonValue::Kind::Array));
    return true;
  }
  bool end_array() { return Close(); }
  bool parse_error(size_t bytesRead, const std::string& lastRead, const Json::exception& error) {
    std::string message = error.what();
    // A fault inside a token quotes the text read, whose words are no diagnosis.
    std::string quoted = "; last read: '" + lastRead + "'";
    size_t quote = message.find(quoted);
    if (quote != std::string::npos) message.erase(quote, quoted.size());
    std::string fault = FaultText(message);
    // Otherwise the library stopped at the end of a whole token it did not take, or at
    // the end of the document; the count of bytes read includes the faulty one.
    size_t offset = bytesRead > 0 ? bytesRead - 1 : 0;
    if (quote == std::string::npos && fault != "unexpected end")
      offset = NextToken();
    else
      offset = FaultStart(offset, fault);
    throw JsonError(PositionAt(offset), fault);
  }

 private:
  // The library stops at the byte that proves a character or an escape invalid; the
  // fault is shown where that character or escape starts.
  size_t FaultStart(size_t offset, std::string_view fault) const {
    if (fault == "invalid UTF-8") return CharacterStart(offset);
    if (fault == "lone low surrogate") return offset - 3;  // at its last digit
    if (fault == "lone high surrogate") return HighSurrogateStart(offset);
    return offset;
  }

  // A continuation byte that cannot go on a character started just before it belongs to
  // that character.
  size_t CharacterStart(size_t offset) const {
    auto byte = [&](size_t at) { return static_cast<uint8_t>(document_[at]); };
    if (offset == document_.size() || (byte(offset) & 0xC0) != 0x80) return offset;
    for (size_t lead = offset; lead-- > 0 && offset - lead <= 3;) {
      if ((byte(lead) & 0xC0) == 0x80) continue;
      size_t length = byte(lead) >= 0xF0 ? 4 : byte(lead) >= 0xE0 ? 3 : 2;
      return byte(lead) >= 0xC2 && offset - lead < length ? lead : offset;
    }
    return offset;
  }

  // The escape of a high surrogate not followed by a low one ends at most 11 bytes
  // before the library stops (the escape of a second surrogate read after it).
  size_t HighSurrogateStart(size_t offset) const {
    for (size_t at = offset > 11 ? offset - 11 : 0; at + 6 <= document_.size(); ++at) {
      unsigned code = 0;
      std::string_view hex = document_.substr(at + 2, 4);
      if (document_.substr(at, 2) == "\\u" &&
          std::from_chars(hex.data(), hex.data() + 4, code, 16).ptr == hex.data() + 4 &&
          code >= 0xD800 && code <= 0xDBFF)
        return at + 2;
    }
    return offset;
  }

  void SkipSpace() {
    while (At(" \t\n\r")) ++at_;
  }

  size_t NextToken() {
    SkipSpace();
    if (At(",:")) {
      ++at_;
      SkipSpace();
    }
    return at_;
  }

  bool At(std::string_view bytes) const {
    return at_ < document_.size() && bytes.find(document_[at_]) != std::string_view::npos;
  }

  void PassDigits() {
    while (At("0123456789")) ++at_;
  }

  // Exactly the token the library has just read, so that a token it did not take
  // right after it is found where it starts.
  void PassToken() {
    if (At("\"")) {
      for (++at_; document_[at_] != '"'; ++at_)
        if (document_[at_] == '\\') ++at_;
      ++at_;
    } else if (At("tn")) {
      at_ += 4;
    } else if (At("f")) {
      at_ += 5;
    } else if (At("-0123456789")) {
      if (At("-")) ++at_;
      if (At("0"))
        ++at_;
      else
        PassDigits();
      if (At(".")) {
        ++at_;
        PassDigits();
      }
      if (At("eE")) {
        ++at_;
        if (At("+-")) ++at_;
        PassDigits();
      }
    } else {
      ++at_;  // a bracket, a brace
    }
  }

  // Raw line breaks lie only in white space, so lines are counted from the bytes.
  JsonPosition PositionAt(size_t offset) {
    if (offset < counted_) {
      counted_ = 0;
      line_ = 1;
      lineStart_ = 0;
    }
    for (; counted_ < offset; ++counted_) {
      if (document_[counted_] == '\n') {
        ++line_;
        lineStart_ = counted_ + 1;
      }
    }
    return {line_, offset - lineStart_ + 1};
  }

  JsonValue& Add(JsonValue::Kind kind) {
    JsonPosition position = PositionAt(NextToken());
    if (open_.size() > kMaxDepth) throw JsonError(position, "nested too deeply");
    JsonValue& value = open_.empty() ? root_
                       : open_.back()->kind == JsonValue::Kind::Array
                           ? open_.back()->items.emplace_back()
                           : open_.back()->members.back().second;
    value.kind = kind;
    value.position = position;
    PassToken();
    return value;
  }

  bool Number() {
    size_t start = NextToken();
    JsonValue& number = Add(JsonValue::Kind::Number);
    number.text = document_.substr(start, at_ - start);
    return true;
  }

  bool Close() {
    NextToken();
    PassToken();
    open_.pop_back();
    return true;
  }

  std::string_view document_;
  size_t at_ = 0;
  size_t counted_ = 0, line_ = 1, lineStart_ = 0;
  JsonValue root_;
  std::vector<JsonValue*> open_;  // the arrays and objects around the next value
};

}  // namespace

JsonValue::JsonValue() = default;

JsonValue ParseJson(std::string_view document) {
  // The library passes over a byte order mark, which JSON text does not have.
  if (!document.empty() && document[0] == '\xEF') throw JsonError({}, "expected a value");
  TreeBuilder builder(document);
  Json::sax_parse(document.begin(), document.end(), &builder);
  return builder.Take();
}

}  // namespace pinwall
