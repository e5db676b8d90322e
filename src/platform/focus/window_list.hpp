#pragma once
// The on-screen window list as the platform logic reads it: one entry per
// usable row, front to back, and the rule that makes a row a candidate for
// focus.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/displays/displays.hpp"
#include "platform/window_server.hpp"

namespace tessmar::platform::focus {

// One row of the on-screen window list.
struct WindowEntry {
  std::string owner_name;
  core::displays::Rect bounds;
  std::uint32_t wid = 0;
  std::int32_t pid = 0;
  std::int32_t layer = 0;

  bool operator==(const WindowEntry&) const = default;
};

// A window lower than 64 points and more than four times as wide as high: a
// menu bar, a dock, a toolbar strip. Both comparisons strict.
bool is_thin_strip(const core::displays::Rect& bounds);

// A window that can have focus: on layer 0, not of the program's own process,
// not a thin strip.
bool is_candidate(const WindowEntry& entry, std::int32_t own_pid);

// Turns one window-list row into an entry: nothing when its number, owner pid
// or bounds are missing; a missing layer counts as 0, a missing owner name as
// empty. Numbers are narrowed to 32 bits.
std::optional<WindowEntry> entry_from_row(const WindowRow& row);

// The on-screen windows (desktop elements excluded), front to back; empty
// when the list is unavailable.
std::vector<WindowEntry> on_screen_windows(WindowServer& server);

// The process id of the frontmost application, -1 when there is none.
std::int32_t frontmost_pid(WindowServer& server);

}  // namespace tessmar::platform::focus
