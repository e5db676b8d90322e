/*
 * Runs a table of raw paths through display_text and quoted_form and compares both results.
 */
#include "infra/fs/quoted_path.hpp"

#include <gtest/gtest.h>

namespace tessmar::infra::fs {
namespace {

TEST(QuotedPath, EscapesAndReplacesInvalidBytes) {
  struct Case {
    std::string raw;
    std::string display;
    std::string quoted;
  };
  // In the last case 0xFF starts no UTF-8 sequence and becomes U+FFFD, while C3 A9 is valid and
  // stays.
  const Case cases[] = {
      {"/tmp/a.log", "/tmp/a.log", "\"/tmp/a.log\""},
      {"/a \"b\"\\c", "/a \"b\"\\c", "\"/a \\\"b\\\"\\\\c\""},
      {"a\nb\tc\x01", "a\nb\tc\x01", "\"a\\nb\\tc\\u{1}\""},
      {"\xff"
       "x\xc3\xa9",
       "\xEF\xBF\xBDx\xc3\xa9", "\"\xEF\xBF\xBDx\xc3\xa9\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_text(c.raw), c.display) << c.raw;
    EXPECT_EQ(quoted_form(c.raw), c.quoted) << c.raw;
  }
}

}  // namespace
}  // namespace tessmar::infra::fs
