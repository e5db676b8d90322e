// The program's own variables for its helper processes: set unless the user
// set them, and listed for the launches that must not inherit them.
#include "infra/system/own_environment.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace tessmar::infra::system {
namespace {

using ::testing::Contains;
using ::testing::Not;

TEST(OwnEnvironment, SetsWhatIsMissingAndKeepsWhatTheUserSet) {
  ::unsetenv("TESSMAR_OWN_ENV_TEST_A");
  ::setenv("TESSMAR_OWN_ENV_TEST_B", "users", 1);
  set_for_own_helpers("TESSMAR_OWN_ENV_TEST_A", "1");
  set_for_own_helpers("TESSMAR_OWN_ENV_TEST_B", "ours");
  set_for_own_helpers("TESSMAR_OWN_ENV_TEST_A", "2");  // already there: ours stays as first set
  EXPECT_STREQ(std::getenv("TESSMAR_OWN_ENV_TEST_A"), "1");
  EXPECT_STREQ(std::getenv("TESSMAR_OWN_ENV_TEST_B"), "users");
  EXPECT_THAT(own_helper_variables(), Contains("TESSMAR_OWN_ENV_TEST_A"));
  EXPECT_THAT(own_helper_variables(), Not(Contains("TESSMAR_OWN_ENV_TEST_B")));
  ::unsetenv("TESSMAR_OWN_ENV_TEST_A");
  ::unsetenv("TESSMAR_OWN_ENV_TEST_B");
}

}  // namespace
}  // namespace tessmar::infra::system
