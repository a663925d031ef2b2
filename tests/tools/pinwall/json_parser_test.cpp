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
  };
  const Case cases[] = {
      {"", 1, 1},
      {"{\"a\": 1,}", 1, 9},                                 // trailing comma
      {"[1 2]", 1, 4},                                       // missing comma
      {"{\"a\" 1}", 1, 6},                                   // missing colon
      {"{a: 1}", 1, 2},                                      // bare name
      {"{\"a\": 1, \"a\": 2}", 1, 10},                       // duplicate member
      {"[01]", 1, 3},                                        // leading zero
      {"[1.]", 1, 4},                                        // fraction without digits
      {"[-]", 1, 3},                                         // sign alone
      {"[+1]", 1, 2},                                        // plus sign
      {"[tru]", 1, 5},                                       // broken word
      {"[\"a\tb\"]", 1, 4},                                  // raw control character
      {"[\"\\x\"]", 1, 4},                                   // unknown escape
      {"[\"\\u12g4\"]", 1, 7},                               // bad hexadecimal
      {"[\"\\ud800\"]", 1, 5},                               // lone high surrogate
      {"[\"\\udc00\"]", 1, 5},                               // lone low surrogate
      {"[\"\\ud800\\u0041\"]", 1, 5},                        // high surrogate, no low one
      {"[\"\xff\"]", 1, 3},                                  // not UTF-8
      {"[\"\xc0\xaf\"]", 1, 3},                              // overlong form
      {"[\"\xe0\x80\xaf\"]", 1, 3},                          // overlong form
      {"[\"\xed\xa0\x80\"]", 1, 3},                          // encoded surrogate
      {"[\"\xe4\xbd\"]", 1, 5},                              // cut-off character
      {"[\"abc", 1, 6},                                      // unterminated string
      {"[1]\n x", 2, 2},                                     // text after the value
      {"[1]\n[2]", 2, 1},                                    // two values
      {std::string(40, '[') + std::string(40, ']'), 1, 34},  // nested too deeply
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    try {
      pinwall::ParseJson(c.document);
      ADD_FAILURE() << "accepted";
    } catch (const pinwall::JsonError& error) {
      EXPECT_EQ(error.position.line, c.line) << error.what();
      EXPECT_EQ(error.position.column, c.column) << error.what();
    }
  }
}

}  // namespace
