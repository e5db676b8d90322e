/*
 * Drives bearer_matches through a table of header and token pairs, each with the expected verdict.
 * A single parameterised test runs every row, and the row's text names the case and explains a
 * failure.
 */
#include "infra/mcp/auth.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.hpp"

namespace tessmar::infra::mcp {
namespace {

constexpr std::string_view kAuthToken = "4f6c2a1e-9b3d-4c8e-a7f0-112233445566";

// An absent header is std::nullopt, which is a different case from a header that is present but
// empty; both must be refused.
struct AuthCase {
  const char* why;
  std::optional<std::string> header;
  std::string token;
  bool passes;
};

class BearerHeader : public ::testing::TestWithParam<AuthCase> {};

TEST_P(BearerHeader, IsCheckedByteForByte) {
  const AuthCase& c = GetParam();
  std::optional<std::string_view> header;
  // The view borrows the row's own string, so no byte is copied or trimmed on the way to the
  // check.
  if (c.header) header = *c.header;
  EXPECT_EQ(bearer_matches(header, c.token), c.passes) << c.why;
}

const std::string T(kAuthToken);

// In the rows with a forbidden byte the token equals what is sent, so the byte check alone can
// refuse them. The control-byte row gives its lengths outright: "Bearer " is 7 bytes, and the two
// after it make 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, BearerHeader,
    ::testing::Values(
        AuthCase{"exact", "Bearer " + T, T, true}, AuthCase{"no header", std::nullopt, T, false},
        AuthCase{"empty value", "", T, false}, AuthCase{"scheme alone", "Bearer", T, false},
        AuthCase{"scheme and a space", "Bearer ", T, false}, AuthCase{"lower-case scheme", "bearer " + T, T, false},
        AuthCase{"capital scheme", "BEARER " + T, T, false}, AuthCase{"two spaces", "Bearer  " + T, T, false},
        AuthCase{"tab instead of the space", "Bearer\t" + T, T, false},
        AuthCase{"trailing space", "Bearer " + T + " ", T, false},
        AuthCase{"token cut short", "Bearer " + T.substr(0, T.size() - 1), T, false},
        AuthCase{"token with a letter changed", "Bearer " + T.substr(0, T.size() - 1) + "7", T, false},
        AuthCase{"token in other case", "Bearer 4F6C2A1E-9B3D-4C8E-A7F0-112233445566", T, false},
        AuthCase{"other scheme", "Basic " + T, T, false}, AuthCase{"no token configured", "Bearer ", "", false},
        AuthCase{"no token configured, anything sent", "Bearer x", "", false},
        AuthCase{"byte from 0x80 up in the value", "Bearer caf\xc3\xa9", "caf\xc3\xa9", false},
        AuthCase{"control byte in the value", std::string("Bearer a\x01", 9), std::string("a\x01", 2), false},
        AuthCase{"DEL in the value", "Bearer a\x7f", "a\x7f", false},
        AuthCase{"tab inside the token is a visible byte", "Bearer a\tb", "a\tb", true},
        AuthCase{"token of blanks sent as blanks", "Bearer   ", "  ", true},
        AuthCase{"token with blanks at its ends", "Bearer  t ", " t ", true}),
    testing::named_by([](const AuthCase& c) { return c.why; }));

}  // namespace
}  // namespace tessmar::infra::mcp
