#include "infra/mcp/auth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessmar::infra::mcp {
namespace {

constexpr std::string_view kToken = "4f6c2a1e-9b3d-4c8e-a7f0-112233445566";

struct Case {
  const char* why;
  std::optional<std::string> header;
  std::string token;
  bool passes;
};

class BearerHeader : public ::testing::TestWithParam<Case> {};

TEST_P(BearerHeader, IsCheckedByteForByte) {
  const Case& c = GetParam();
  std::optional<std::string_view> header;
  if (c.header) header = *c.header;
  EXPECT_EQ(bearer_matches(header, c.token), c.passes) << c.why;
}

const std::string T(kToken);

INSTANTIATE_TEST_SUITE_P(
    Cases, BearerHeader,
    ::testing::Values(Case{"exact", "Bearer " + T, T, true}, Case{"no header", std::nullopt, T, false},
                      Case{"empty value", "", T, false}, Case{"scheme alone", "Bearer", T, false},
                      Case{"scheme and a space", "Bearer ", T, false},
                      Case{"lower-case scheme", "bearer " + T, T, false},
                      Case{"capital scheme", "BEARER " + T, T, false}, Case{"two spaces", "Bearer  " + T, T, false},
                      Case{"tab instead of the space", "Bearer\t" + T, T, false},
                      Case{"trailing space", "Bearer " + T + " ", T, false},
                      Case{"token cut short", "Bearer " + T.substr(0, T.size() - 1), T, false},
                      Case{"token with a letter changed", "Bearer " + T.substr(0, T.size() - 1) + "7", T, false},
                      Case{"token in other case", "Bearer 4F6C2A1E-9B3D-4C8E-A7F0-112233445566", T, false},
                      Case{"other scheme", "Basic " + T, T, false}, Case{"no token configured", "Bearer ", "", false},
                      Case{"no token configured, anything sent", "Bearer x", "", false},
                      Case{"byte from 0x80 up in the value", "Bearer caf\xc3\xa9", "caf\xc3\xa9", false},
                      Case{"control byte in the value", std::string("Bearer a\x01", 9), std::string("a\x01", 2), false},
                      Case{"DEL in the value", "Bearer a\x7f", "a\x7f", false},
                      Case{"tab inside the token is a visible byte", "Bearer a\tb", "a\tb", true},
                      Case{"token of blanks sent as blanks", "Bearer   ", "  ", true},
                      Case{"token with blanks at its ends", "Bearer  t ", " t ", true}));

}  // namespace
}  // namespace tessmar::infra::mcp
