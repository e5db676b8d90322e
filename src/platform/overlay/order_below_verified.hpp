#pragma once
// Ordering an overlay below its anchor and making sure it stayed there: the
// check after the ordering, one repair (re-order, or re-materialise a window
// that is not on screen), the check after the repair, and the answer that
// tells the caller to rebuild the window. Main thread, inside overlay tasks.

#include <cstdint>
#include <string>

#include "platform/native_window.hpp"
#include "platform/window_server.hpp"

namespace tessmar::platform::overlay {

struct VerifyOutcome {
  enum class Kind { Ok, Broken, Detached };
  Kind kind = Kind::Ok;
  std::string detail;  // the sandwich check's text; empty for Ok

  bool operator==(const VerifyOutcome&) const = default;
};

enum class OrderOutcome {
  Ordered,        // in place, or the check cannot judge
  StillBroken,    // the sandwich is still broken after one repair
  RebuildNeeded,  // still not on screen after re-materialising: rebuild the member
};

// The sandwich check of the window; an inconclusive check (anchor not on
// screen) counts as Ok, with a Debug line.
VerifyOutcome verify(WindowServer& server, NativeWindow& window, std::uint32_t anchor);

// Orders the window directly below the anchor, checks, repairs once and
// checks again.
OrderOutcome order_below_verified(WindowServer& server, NativeWindow& window, std::uint32_t anchor);

}  // namespace tessmar::platform::overlay
