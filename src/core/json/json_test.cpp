/*
 * Pins down what parse accepts and the exact texts of the value and number formatters. Failing
 * inputs are checked by message where the kit words the error itself, and merely for failure where
 * the wording comes from the parser. Changing a message or a number format therefore means
 * changing the expectations here too.
 */
#include "core/json/json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessmar::core::json {
namespace {

TEST(JsonParse, LaterDuplicateKeyWins) {
  auto r = parse(R"({"a":1,"a":2})");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["a"], 2);
}

TEST(JsonParse, DepthIsCapped) {
  // Exactly kMaxDepth levels must pass, which fixes the limit as inclusive.
  std::string ok(kMaxDepth, '[');
  ok += std::string(kMaxDepth, ']');
  EXPECT_TRUE(parse(ok));
  // Far past the limit, so the test also shows that the scan stops the text before the parser
  // recurses or builds anything.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  auto r = parse(deep);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("recursion limit exceeded"), std::string::npos);
  // Brackets inside strings do not count.
  std::string s = "[\"" + std::string(1000, '[') + "\"]";
  // The real depth is 1, although the text holds 1001 opening brackets.
  EXPECT_TRUE(parse(s));
}

TEST(JsonParse, SyntaxErrorsAreReported) {
  // Covers empty input, an unclosed object, a cut-off literal, a trailing comma, a missing colon,
  // a second value and a byte that isn't valid UTF-8.
  for (const char* bad : {"", "{", "nul", "[1,]", "{\"a\" 1}", "1 2", "\"\xff\""}) {
    auto r = parse(bad);
    EXPECT_FALSE(r) << bad;
    if (!r) {
      EXPECT_FALSE(r.error().empty());
    }
  }
}

// A NUL byte is input like any other: after the value it is trailing input,
// before the end of the value or inside a string a syntax error.
TEST(JsonParse, NulBytesAreNeverTheEnd) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    // A "?" asks only for some failure; other non-empty text must match exactly.
    std::string error;  // empty: parses
  };
  // The s suffix keeps the bytes after an embedded NUL, where a plain literal would be cut at it.
  // Avoid a digit from 0 to 7 right after \0, since it would join the octal escape.
  const std::vector<Case> cases = {
      {"{}"s, ""},
      {"{}\0"s,
       "parse error at line 1, column 3: syntax error while parsing value - unexpected NUL byte; expected end of input"},
      {"{\"a\":1}\0{\"b\":2}"s,
       "parse error at line 1, column 8: syntax error while parsing value - unexpected NUL byte; expected end of input"},
      {"{\n  \"a\": 1\n}\n \0tail"s,
       "parse error at line 4, column 2: syntax error while parsing value - unexpected NUL byte; expected end of input"},
      {"[1,\0 2]"s, "?"},
      {"\"a\0b\""s, "?"},
      {"\0{}"s, "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    auto r = parse(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << r.error();
    } else if (c.error == "?") {
      EXPECT_FALSE(r);  // the parser's own syntax error
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(JsonDescribe, Values) {
  struct C {
    const char* in;
    const char* out;
  };
  // Inputs go through the parser, so the spelling decides the kind: 5 is an integer, while 1e2 is
  // a float and prints as 100.0.
  for (auto c : std::vector<C>{{"null", "null"},
                               {"true", "boolean `true`"},
                               {"false", "boolean `false`"},
                               {"5", "integer `5`"},
                               {"-1", "integer `-1`"},
                               {"40.0", "floating point `40.0`"},
                               {"1.5", "floating point `1.5`"},
                               {"1e2", "floating point `100.0`"},
                               {"1e300", "floating point `1e300`"},
                               {"\"a\\\"b\"", "string \"a\\\"b\""},
                               {"[]", "sequence"},
                               {"{}", "map"}}) {
    // The result is dereferenced unchecked, so each input in the table has to be valid JSON.
    EXPECT_EQ(describe(*parse(c.in)), c.out) << c.in;
  }
}

TEST(JsonNumbers, ShortForms) {
  EXPECT_EQ(short_number(1512.0), "1512");
  EXPECT_EQ(short_number(0.5), "0.5");
  EXPECT_EQ(short_number(-1080.0), "-1080");
  EXPECT_EQ(float_text(1512.0), "1512.0");
  EXPECT_EQ(float_text(0.1), "0.1");
}

}  // namespace
}  // namespace tessmar::core::json
