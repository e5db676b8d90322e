/*
 * Checks how the end of a request head is found and how the raw value of one field is cut out of
 * it. The field cases form a table: each gives the lines after a fixed start line and the value
 * expected for "Authorization", or none. That start line has colons in its target, so each case
 * also runs past them.
 */
#include "infra/mcp/request_head.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.hpp"

namespace tessmar::infra::mcp {
namespace {

TEST(RequestHead, EndsJustAfterItsEmptyLine) {
  const std::string head = "GET /mcp HTTP/1.1\r\nHost: x\r\n\r\n";
  EXPECT_EQ(request_head_end(head), head.size());
  EXPECT_EQ(request_head_end(head + "body"), head.size()) << "what follows is the body";
  EXPECT_EQ(request_head_end("GET /mcp HTTP/1.1\r\nHost: x\r\n"), std::string_view::npos);
  // The closing mark is four bytes long. The head has 30 bytes, so a search from 26 meets the
  // whole mark and one from 27 misses its first byte. A resumed search must therefore start three
  // bytes before the end of the bytes already searched, in case the mark was split.
  EXPECT_EQ(request_head_end(head, head.size() - 4), head.size()) << "a resumed search finds it";
  EXPECT_EQ(request_head_end(head, head.size() - 3), std::string_view::npos) << "nothing before `from` is seen";
}

// An empty `value` means that the field is there with nothing in it; no value means that the field
// is not found.
struct FieldCase {
  const char* why;
  std::string fields;  // the lines after the start line, empty line included
  std::optional<std::string> value;
};

class RawFieldValue : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RawFieldValue, IsTheBytesAfterTheColon) {
  const FieldCase& c = GetParam();
  // The returned view points into `head`, so the text needs a name that lives to the end of the
  // test.
  const std::string head = "POST http://127.0.0.1:80/mcp HTTP/1.1\r\n" + c.fields;
  const auto value = raw_field_value(head, "Authorization");
  // This stops the test when only one side has a value, so both can be dereferenced below.
  ASSERT_EQ(value.has_value(), c.value.has_value()) << c.why;
  if (value) {
    EXPECT_EQ(*value, *c.value) << c.why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawFieldValue,
    ::testing::Values(
        FieldCase{"plain", "Host: x\r\nAuthorization: Bearer t\r\n\r\n", "Bearer t"},
        FieldCase{"trailing blanks are kept", "Authorization: Bearer t \t\r\n\r\n", "Bearer t \t"},
        FieldCase{"blanks after the colon are not the value", "Authorization:  \tBearer t\r\n\r\n", "Bearer t"},
        FieldCase{"no blank after the colon", "Authorization:Bearer t\r\n\r\n", "Bearer t"},
        FieldCase{"name in any letter case", "aUTHORIZATION: Bearer t\r\n\r\n", "Bearer t"},
        FieldCase{"the first of two", "Authorization: one\r\nAuthorization: two\r\n\r\n", "one"},
        FieldCase{"empty", "Authorization:\r\n\r\n", ""}, FieldCase{"blanks only", "Authorization:   \r\n\r\n", ""},
        FieldCase{"absent", "Host: x\r\n\r\n", std::nullopt},
        FieldCase{"a name that only begins alike", "Authorizations: Bearer t\r\n\r\n", std::nullopt},
        FieldCase{"the start line's colons are not a field", "\r\n", std::nullopt},
        FieldCase{"a folded value keeps its line breaks", "Authorization: Bearer\r\n t\r\nHost: x\r\n\r\n",
                  "Bearer\r\n t"},
        FieldCase{"a fold of another field is not the value", "X-A: a\r\n Authorization: b\r\n\r\n", std::nullopt},
        FieldCase{"nothing after the empty line is read", "Host: x\r\n\r\nAuthorization: Bearer t\r\n", std::nullopt}),
    testing::named_by([](const FieldCase& c) { return c.why; }));

}  // namespace
}  // namespace tessmar::infra::mcp
