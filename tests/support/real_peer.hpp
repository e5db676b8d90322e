#pragma once
// What a test does when a real peer (an X server, a desktop panel, ...)
// cannot start: under CI (CI=true) that is a failure, elsewhere a skip that
// says why.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace tessmar::testing {

inline bool running_in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace tessmar::testing

// Ends the test (or its SetUp) because a real peer is missing, saying `why`.
#define TESSMAR_PEER_MISSING(why)                                   \
  do {                                                              \
    if (::tessmar::testing::running_in_ci()) GTEST_FAIL() << (why); \
    GTEST_SKIP() << (why);                                          \
  } while (false)
