#pragma once
// A window's facts as the window list shows them (frame, geometry, mapping,
// state, owner, name, layer), through the connection's window cache: read
// from the server only when the window is new to the connection or changed
// since (see WindowCache).

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/connection.hpp"
#include "platform/x11/window_cache.hpp"

namespace tessmar::platform::x11 {

// What a caller needs of the facts: all of them (the window list's rows),
// or where the window stands (frame, geometry, mapping, layer, owner), for
// which a changed name is not read again.
enum class FactsNeed { All, Placement };

// The facts of `window` (its own top-level when `top_level`, as the
// program's overlays are; else the manager's frame around it is found);
// nullptr when the window is gone. Apply the queued events first (after a
// reply, Connection::discard_queued_events) so that no change before that
// reply is missed. The answer lives until the cache is next changed; with
// FactsNeed::Placement its owner name may be out of date.
const WindowFacts* current_facts(const Connection& connection, Window window, bool top_level,
                                 FactsNeed need = FactsNeed::All);

// Reads the facts of every window of `windows` that the cache does not know
// (or holds wholly stale) at once: a few round trips for all of them, where
// current_facts would take several for each. `top_level` as there. Windows
// gone meanwhile are left out; their errors are taken here, none reaches the
// error handler.
void read_new_facts(const Connection& connection, const std::vector<Window>& windows, bool top_level);

// The process that owns `window`: from the cache when the connection knows
// the window, else read alone (one request instead of all the facts); the
// window is not remembered then.
std::optional<std::int64_t> owner_pid(const Connection& connection, Window window);

}  // namespace tessmar::platform::x11
