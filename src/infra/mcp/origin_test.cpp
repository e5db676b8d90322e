#include "infra/mcp/origin.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessmar::infra::mcp {
namespace {

struct Case {
  std::optional<std::string> value;
  bool allowed;
};

std::optional<std::string_view> view(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  return std::string_view(*v);
}

class HostHeader : public ::testing::TestWithParam<Case> {};
TEST_P(HostHeader, NamesTheLoopbackHost) {
  EXPECT_EQ(host_allowed(view(GetParam().value)), GetParam().allowed) << GetParam().value.value_or("(none)");
}
INSTANTIATE_TEST_SUITE_P(Cases, HostHeader,
                         ::testing::Values(Case{"localhost", true}, Case{"LocalHost", true}, Case{"127.0.0.1", true},
                                           Case{"[::1]", true}, Case{"::1", true}, Case{"localhost:18788", true},
                                           Case{"127.0.0.1:18788", true}, Case{"[::1]:18788", true},
                                           Case{"127.0.0.1:65535", true}, Case{"127.0.0.1:1", true},
                                           Case{"127.0.0.1:65536", false}, Case{"127.0.0.1:", false},
                                           Case{"127.0.0.1:123456", false}, Case{"127.0.0.1:8a", false},
                                           Case{"127.0.0.1:+80", false}, Case{"::1:18788", false},
                                           Case{"localhost.evil.example", false}, Case{"evil.example:18788", false},
                                           Case{"127.0.0.2", false}, Case{"0.0.0.0", false}, Case{"", false},
                                           Case{" localhost", false}, Case{std::nullopt, false}));

class OriginHeader : public ::testing::TestWithParam<Case> {};
TEST_P(OriginHeader, IsALoopbackOriginWhenSent) {
  EXPECT_EQ(origin_allowed(view(GetParam().value)), GetParam().allowed) << GetParam().value.value_or("(none)");
}
INSTANTIATE_TEST_SUITE_P(Cases, OriginHeader,
                         ::testing::Values(Case{std::nullopt, true}, Case{"http://localhost", true},
                                           Case{"http://127.0.0.1:18788", true}, Case{"https://[::1]:5173", true},
                                           Case{"HTTP://LOCALHOST:3000", true}, Case{"null", false},
                                           Case{"http://evil.example", false}, Case{"http://localhost.evil", false},
                                           Case{"http://::1", false}, Case{"file://", false}, Case{"", false},
                                           Case{"http://", false}, Case{"http://localhost/", false}));

}  // namespace
}  // namespace tessmar::infra::mcp
