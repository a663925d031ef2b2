#include "tools/pinwall/json_parser.h"

#include <cstdint>

#include "platform/host/charset.h"

namespace pinwall {

namespace {

// Deep enough for any wall; a hostile document cannot exhaust the stack.
constexpr int kMaxDepth = 32;

class Parser {
 public:
  explicit Parser(std::string_view document) : document_(document) {}

  JsonValue Document() {
    SkipSpace();
    JsonValue value = Value(0);
    SkipSpace();
    if (!AtEnd()) Fail("unexpected text after the JSON value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const { throw JsonError(position_, message); }

  bool AtEnd() const { return at_ == document_.size(); }
  char Peek() const { return AtEnd() ? '\0' : document_[at_]; }

  void Advance() {
    if (document_[at_++] == '\n') {
      ++position_.line;
      position_.column = 1;
    } else {
      ++position_.column;
    }
  }

  void Expect(char wanted) {
    if (AtEnd() || Peek() != wanted) Fail(std::string("expected '") + wanted + "'");
    Advance();
  }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
      Advance();
  }

  JsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail("nested too deeply");
    JsonValue value;
    value.position = position_;
    switch (Peek()) {
      case '{':
        value.kind = JsonValue::Kind::Object;
        Object(value, depth);
        break;
      case '[':
        value.kind = JsonValue::Kind::Array;
        Array(value, depth);
        break;
      case '"':
        value.kind = JsonValue::Kind::String;
        value.text = String();
        break;
      case 't':
        value.kind = JsonValue::Kind::Boolean;
        value.boolean = true;
        Word("true");
        break;
      case 'f':
        value.kind = JsonValue::Kind::Boolean;
        Word("false");
        break;
      case 'n':
        Word("null");
        break;
      default:
        if (Peek() != '-' && !IsDigit(Peek()))
          Fail(AtEnd() ? "unexpected end" : "expected a value");
        value.kind = JsonValue::Kind::Number;
        value.text = Number();
    }
    return value;
  }

  void Word(std::string_view word) {
    for (char c : word) {
      if (Peek() != c) Fail("expected " + std::string(word));
      Advance();
    }
  }

  void Object(JsonValue& value, int depth) {
    Expect('{');
    SkipSpace();
    if (Peek() == '}') return Advance();
    for (;;) {
      if (Peek() != '"') Fail("expected a member name");
      JsonPosition namePosition = position_;
      std::string name = String();
      for (const auto& member : value.members)
        if (member.first == name) throw JsonError(namePosition, "member \"" + name + "\" twice");
      SkipSpace();
      Expect(':');
      SkipSpace();
      value.members.emplace_back(std::move(name), Value(depth + 1));
      SkipSpace();
      if (Peek() == '}') return Advance();
      Expect(',');
      SkipSpace();
    }
  }

  void Array(JsonValue& value, int depth) {
    Expect('[');
    SkipSpace();
    if (Peek() == ']') return Advance();
    for (;;) {
      value.items.push_back(Value(depth + 1));
      SkipSpace();
      if (Peek() == ']') return Advance();
      Expect(',');
      SkipSpace();
    }
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  void Digits() {
    if (!IsDigit(Peek())) Fail("expected a digit");
    while (IsDigit(Peek())) Advance();
  }

  std::string Number() {
    size_t start = at_;
    if (Peek() == '-') Advance();
    if (Peek() == '0') {
      Advance();
      if (IsDigit(Peek())) Fail("leading zero in a number");
    } else {
      Digits();
    }
    if (Peek() == '.') {
      Advance();
      Digits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      Advance();
      if (Peek() == '+' || Peek() == '-') Advance();
      Digits();
    }
    return std::string(document_.substr(start, at_ - start));
  }

  unsigned HexDigit() {
    char c = Peek();
    unsigned digit;
    if (IsDigit(c))
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      Fail("expected a hexadecimal digit");
    Advance();
    return digit;
  }

  char32_t Hex4() {
    char32_t code = 0;
    for (int i = 0; i < 4; ++i) code = code << 4 | HexDigit();
    return code;
  }

  // After the backslash and 'u': one character, two escapes for a surrogate pair.
  char32_t UnicodeEscape() {
    JsonPosition start = position_;
    char32_t code = Hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) throw JsonError(start, "lone low surrogate");
    if (code < 0xD800 || code > 0xDBFF) return code;
    if (Peek() != '\\') throw JsonError(start, "lone high surrogate");
    Advance();
    if (Peek() != 'u') throw JsonError(start, "lone high surrogate");
    Advance();
    char32_t low = Hex4();
    if (low < 0xDC00 || low > 0xDFFF) throw JsonError(start, "lone high surrogate");
    return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }

  char Escape() {
    switch (Peek()) {
      case '"':
      case '\\':
      case '/':
        return Peek();
      case 'b':
        return '\b';
      case 'f':
        return '\f';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 't':
        return '\t';
      default:
        Fail("unknown escape");
    }
  }

  // One UTF-8 character of the document, checked for the shortest form and range.
  void Utf8Character(std::string& out) {
    auto lead = static_cast<uint8_t>(Peek());
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (lead >= 0xF5 || extra < 0) Fail("invalid UTF-8");
    char32_t code = lead & (0x3F >> extra);
    JsonPosition startPosition = position_;
    size_t start = at_;
    Advance();
    for (int i = 0; i < extra; ++i) {
      auto next = static_cast<uint8_t>(Peek());
      if (AtEnd() || (next & 0xC0) != 0x80) Fail("invalid UTF-8");
      code = code << 6 | (next & 0x3F);
      Advance();
    }
    bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      throw JsonError(startPosition, "invalid UTF-8");
    out.append(document_.substr(start, at_ - start));
  }

  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      if (AtEnd()) Fail("unterminated string");
      char c = Peek();
      if (c == '"') {
        Advance();
        return out;
      }
      if (static_cast<uint8_t>(c) < 0x20) Fail("control character in a string");
      if (c == '\\') {
        Advance();
        if (Peek() == 'u') {
          Advance();
          out += host::EncodeUtf8(UnicodeEscape());
        } else {
          out += Escape();
          Advance();
        }
      } else if (static_cast<uint8_t>(c) < 0x80) {
        out += c;
        Advance();
      } else {
        Utf8Character(out);
      }
    }
  }

  std::string_view document_;
  size_t at_ = 0;
  JsonPosition position_;
};

}  // namespace

JsonValue::JsonValue() = default;

JsonValue ParseJson(std::string_view document) {
  return Parser(document).Document();
}

}  // namespace pinwall
