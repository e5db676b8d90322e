#pragma once
// The one verdict on a real peer a test cannot start (the X server, its
// window or compositing manager, a message bus, a browser, node, a tool the
// test drives the desktop with): under CI (CI=true) the test fails, since a
// skipped test there would hide a broken set-up; elsewhere it is skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace tessmar::testing {

// Whether every real peer must start (CI=true).
inline bool peers_required() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

inline ::testing::TestPartResult::Type missing_peer_verdict() {
  return peers_required() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

}  // namespace tessmar::testing

// Ends the test (or its SetUp) because a peer cannot start: a failure under
// CI, else a skip. The reason is streamed in, as with GTEST_SKIP():
//   if (!bus) TESSMAR_PEER_MISSING() << bus.error();
#define TESSMAR_PEER_MISSING() \
  return GTEST_MESSAGE_AT_(__FILE__, __LINE__, "a real peer cannot start", ::tessmar::testing::missing_peer_verdict())
