/*
 * Turns the window server's rows into entries and tells which could take focus. Unusable rows are
 * skipped and the rest keep the server's order. Listing does not apply the candidate rule, so the
 * result can hold the program's own windows and those on other layers; callers filter with
 * is_candidate.
 */
#include "platform/focus/window_list.hpp"

namespace tessmar::platform::focus {

bool is_thin_strip(const core::displays::Rect& bounds) {
  return bounds.height < 64.0 && bounds.width > 4.0 * bounds.height;
}

bool is_candidate(const WindowEntry& entry, std::int32_t own_pid) {
  return entry.layer == 0 && entry.pid != own_pid && !is_thin_strip(entry.bounds);
}

std::optional<WindowEntry> entry_from_row(const WindowRow& row) {
  if (!row.number || !row.owner_pid || !row.bounds) return std::nullopt;
  WindowEntry entry;
  entry.owner_name = row.owner_name.value_or(std::string());
  entry.bounds = *row.bounds;
  // Keeps the low 32 bits: 2^32 + 9 becomes 9.
  entry.wid = static_cast<std::uint32_t>(*row.number);
  entry.pid = static_cast<std::int32_t>(*row.owner_pid);
  entry.layer = static_cast<std::int32_t>(row.layer.value_or(0));
  return entry;
}

std::vector<WindowEntry> on_screen_windows(WindowServer& server) {
  std::vector<WindowEntry> entries;
  for (const WindowRow& row : server.window_list(kWindowListOnScreenExcludingDesktop, kNullWindowId)) {
    if (auto entry = entry_from_row(row)) entries.push_back(std::move(*entry));
  }
  return entries;
}

std::int32_t frontmost_pid(WindowServer& server) { return server.frontmost_pid(); }

}  // namespace tessmar::platform::focus
