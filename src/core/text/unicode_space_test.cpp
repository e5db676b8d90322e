#include "core/text/unicode_space.hpp"

#include <gtest/gtest.h>

namespace tessmar::core::text {
namespace {

TEST(UnicodeSpace, TrimsWhiteSpaceOfEveryKindAtBothEnds) {
  struct Case {
    std::string_view input, trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" a b ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\u00a0\u3000Work\u2003", "Work"},   // no-break, ideographic and em space
      {"\u2028\u2029\u0085", ""},           // line and paragraph separators, next line
      {"\u200bx\u200b", "\u200bx\u200b"},   // zero-width space is not white space
      {"\xff ", "\xff"},                    // invalid UTF-8 stays
      {"\u00e9", "\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_space(c.input), c.trimmed) << c.input;
  EXPECT_TRUE(is_blank("\u3000 \t"));
  EXPECT_FALSE(is_blank(" . "));
}

}  // namespace
}  // namespace tessmar::core::text
