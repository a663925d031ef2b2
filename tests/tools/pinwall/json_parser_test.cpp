#include "tools/pinwall/json_parser.h"

#include <gtest/gtest.h>

namespace {

using pinwall::JsonValue;

TEST(JsonParser, ReadsEveryKindOfValue) {
  JsonValue value = pinwall::ParseJson(
      " {\"a\": [true, false, null, -0.5e+3, 12],\n \"b\": \"x\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9"
      "\\ud83d\\ude00\xe4\xbd\xa0\", \"c\": {}, \"d\": []} ");
  ASSERT_EQ(value.kind, JsonValue::Kind::Object);
  ASSERT_EQ(value.members.size(), 4u);
  const JsonValue& a = value.members[0].second;
  ASSERT_EQ(a.items.size(), 5u);
  EXPECT_TRUE(a.items[0].boolean);
  EXPECT_EQ(a.items[1].kind, JsonValue::Kind::Boolean);
  EXPECT_FALSE(a.items[1].boolean);
  EXPECT_EQ(a.items[2].kind, JsonValue::Kind::Null);
  EXPECT_EQ(a.items[3].text, "-0.5e+3");
  EXPECT_EQ(a.items[4].text, "12");
  EXPECT_EQ(value.members[1].first, "b");
  EXPECT_EQ(value.members[1].second.text, "x\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80\xe4\xbd\xa0");
  EXPECT_EQ(value.members[1].second.position.line, 2u);
  EXPECT_EQ(value.members[1].second.position.column, 7u);
  EXPECT_EQ(value.members[2].second.kind, JsonValue::Kind::Object);
  EXPECT_EQ(value.members[3].second.kind, JsonValue::Kind::Array);
}

TEST(JsonParser, RejectsMalformedDocumentsWithThePlace) {
  struct Case {
    std::string document;
    size_t line, column;
    std::string message;
  };
  const Case cases[] = {
      {"", 1, 1, "unexpected end"},
      {"{\"a\": 1,}", 1, 9, "expected a member name"},             // trailing comma
      {"[1 2]", 1, 4, "expected ',' or ']'"},                      // missing comma
      {"{\"a\": 1 \"b\": 2}", 1, 9, "expected ',' or '}'"},        // missing comma
      {"{\"a\" 1}", 1, 6, "expected ':'"},                         // missing colon
      {"{a: 1}", 1, 2, "expected a member name"},                  // bare name
      {"{\"a\": 1, \"a\": 2}", 1, 10, "member \"a\" twice"},       // duplicate member
      {"[01]", 1, 3, "expected ',' or ']'"},                       // leading zero
      {"[1.]", 1, 4, "expected a digit"},                          // fraction without digits
      {"[-]", 1, 3, "expected a digit"},                           // sign alone
      {"[+1]", 1, 2, "expected a value"},                          // plus sign
      {"[tru]", 1, 5, "expected a value"},                         // broken word
      {"[1e400]", 1, 2, "number out of range"},                    // no double holds it
      {"[\"a\tb\"]", 1, 4, "control character in a string"},       // raw control character
      {"[\"\\x\"]", 1, 4, "unknown escape"},                       // unknown escape
      {"[\"\\u12g4\"]", 1, 7, "expected a hexadecimal digit"},     // bad hexadecimal
      {"[\"\\ud800\"]", 1, 5, "lone high surrogate"},              // lone high surrogate
      {"[\"\\udc00\"]", 1, 5, "lone low surrogate"},               // lone low surrogate
      {"[\"\\ud800\\u0041\"]", 1, 5, "lone high surrogate"},       // high surrogate, no low one
      {"[\"\\ud800\\ud800\"]", 1, 5, "lone high surrogate"},       // two high surrogates
      {"[\"\\\\ud800\\ud800", 1, 12, "lone high surrogate"},       // the first is no escape
      {"[\"\xff\"]", 1, 3, "invalid UTF-8"},                       // not UTF-8
      {"[\"\xc0\xaf\"]", 1, 3, "invalid UTF-8"},                   // overlong form
      {"[\"\xe0\x80\xaf\"]", 1, 3, "invalid UTF-8"},               // overlong form
      {"[\"\xed\xa0\x80\"]", 1, 3, "invalid UTF-8"},               // encoded surrogate
      {"[\"\xe4\xbd\"]", 1, 5, "invalid UTF-8"},                   // cut-off character
      {"[\"\xe4\xbd\xa0\x80\"]", 1, 6, "invalid UTF-8"},           // a stray byte after one
      {"[\"abc", 1, 6, "unterminated string"},                     // unterminated string
      {"[1]\n x", 2, 2, "unexpected text after the JSON value"},   // text after the value
      {"[1]\n[2]", 2, 1, "unexpected text after the JSON value"},  // two values
      {"{\r\n  \"a\": tru\r\n}", 2, 11, "expected a value"},       // a later line
      {"\xef\xbb\xbf[]", 1, 1, "expected a value"},                // byte order mark
      {std::string(40, '[') + std::string(40, ']'), 1, 34, "nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    try {
      pinwall::ParseJson(c.document);
      ADD_FAILURE() << "accepted";
    } catch (const pinwall::JsonError& error) {
      EXPECT_EQ(error.position.line, c.line) << error.what();
      EXPECT_EQ(error.position.column, c.column) << error.what();
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

}  // namespace
