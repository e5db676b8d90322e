#pragma once
// How long a test waits for another process, the X server or a peer on the
// bus before it gives up: generous, because nothing retries a test and the
// machine may be busy with other builds. A passing test never waits this
// long; a test that reaches it has failed.

#include <chrono>

namespace tessmar::testing {

inline constexpr std::chrono::milliseconds kPatience{30000};

}  // namespace tessmar::testing
