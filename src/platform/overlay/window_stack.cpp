/*
 * Turns the system's on-screen window list into plain rows, keeping its order and skipping
 * incomplete entries.
 */
#include "platform/overlay/window_stack.hpp"

namespace tessmar::platform::overlay {

std::vector<StackRow> window_stack(WindowServer& server) {
  std::vector<StackRow> rows;
  for (const auto& row : server.window_list(kWindowListOnScreenExcludingDesktop, kNullWindowId)) {
    // Bounds must be present although StackRow does not carry them.
    if (!row.number || !row.owner_pid || !row.bounds) continue;
    rows.push_back({row.owner_name.value_or(""), *row.number, *row.owner_pid, row.layer.value_or(0)});
  }
  return rows;
}

}  // namespace tessmar::platform::overlay
