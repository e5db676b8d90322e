#include "app/program_seams.hpp"

#include <gtest/gtest.h>

#include "infra/mcp/lifecycle.hpp"

namespace tessmar::app {
namespace {

TEST(InjectedState, FindsTheMcpStateOnceSetUpRegisteredIt) {
  SharedState shared;
  auto injected = injected_state(shared, "1.0.1");
  EXPECT_FALSE(injected.engine_handle());
  EXPECT_EQ(injected.mcp_state(), nullptr);
  shared.manage(std::make_shared<infra::mcp::McpState>());
  EXPECT_NE(injected.mcp_state(), nullptr);
}

}  // namespace
}  // namespace tessmar::app
