#pragma once
// A window's facts as the window list shows them (frame, geometry, mapping,
// state, owner, name, layer), through the connection's window cache: read
// from the server only when the window is new to the connection or changed
// since (see WindowCache).

#include "platform/x11/connection.hpp"
#include "platform/x11/window_cache.hpp"

namespace tessmar::platform::x11 {

// The facts of `window` (its own top-level when `top_level`, as the
// program's overlays are; else the manager's frame around it is found);
// nullptr when the window is gone. Apply the queued events first (after a
// reply, Connection::discard_queued_events) so that no change before that
// reply is missed. The answer lives until the cache is next changed.
const WindowFacts* current_facts(const Connection& connection, Window window, bool top_level);

}  // namespace tessmar::platform::x11
