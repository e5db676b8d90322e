/*
 * Runs tables of header values through host_allowed and origin_allowed. Each case holds an
 * optional string and the expected verdict, and view() turns the string into the optional view
 * that the checks take. Both suites share the case type and name their cases after the sent value.
 */
#include "infra/mcp/origin.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.hpp"

namespace tessmar::infra::mcp {
namespace {

// No value means that the header was not sent, which is not the same as an empty one: an absent
// Origin is allowed, an empty one refused.
struct HostCase {
  std::optional<std::string> value;
  bool allowed;
};

// The sent value for a case's name; "none" when nothing is sent.
std::string value_text(const HostCase& c) { return c.value.value_or("none"); }

// The result points into `v`, so `v` must outlive it. GetParam() returns a reference to the stored
// case, which does.
std::optional<std::string_view> view(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  return std::string_view(*v);
}

class HostHeader : public ::testing::TestWithParam<HostCase> {};
TEST_P(HostHeader, NamesTheLoopbackHost) {
  EXPECT_EQ(host_allowed(view(GetParam().value)), GetParam().allowed) << GetParam().value.value_or("(none)");
}
INSTANTIATE_TEST_SUITE_P(Cases, HostHeader,
                         ::testing::Values(HostCase{"localhost", true}, HostCase{"LocalHost", true},
                                           HostCase{"127.0.0.1", true}, HostCase{"[::1]", true}, HostCase{"::1", true},
                                           HostCase{"localhost:18788", true}, HostCase{"127.0.0.1:18788", true},
                                           HostCase{"[::1]:18788", true}, HostCase{"127.0.0.1:65535", true},
                                           HostCase{"127.0.0.1:1", true}, HostCase{"127.0.0.1:65536", false},
                                           HostCase{"127.0.0.1:", false}, HostCase{"127.0.0.1:123456", false},
                                           HostCase{"127.0.0.1:8a", false}, HostCase{"127.0.0.1:+80", false},
                                           HostCase{"::1:18788", false}, HostCase{"localhost.evil.example", false},
                                           HostCase{"evil.example:18788", false}, HostCase{"127.0.0.2", false},
                                           HostCase{"0.0.0.0", false}, HostCase{"", false},
                                           HostCase{" localhost", false}, HostCase{std::nullopt, false}),
                         testing::numbered_by(value_text));

class OriginHeader : public ::testing::TestWithParam<HostCase> {};
TEST_P(OriginHeader, IsALoopbackOriginWhenSent) {
  EXPECT_EQ(origin_allowed(view(GetParam().value)), GetParam().allowed) << GetParam().value.value_or("(none)");
}
INSTANTIATE_TEST_SUITE_P(Cases, OriginHeader,
                         ::testing::Values(HostCase{std::nullopt, true}, HostCase{"http://localhost", true},
                                           HostCase{"http://127.0.0.1:18788", true},
                                           HostCase{"https://[::1]:5173", true},
                                           HostCase{"HTTP://LOCALHOST:3000", true}, HostCase{"null", false},
                                           HostCase{"http://evil.example", false},
                                           HostCase{"http://localhost.evil", false}, HostCase{"http://::1", false},
                                           HostCase{"file://", false}, HostCase{"", false}, HostCase{"http://", false},
                                           HostCase{"http://localhost/", false}),
                         testing::numbered_by(value_text));

}  // namespace
}  // namespace tessmar::infra::mcp
