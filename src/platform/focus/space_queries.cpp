/*
 * Answers two questions about the window server's spaces from functions that may be partly absent.
 * The constructor settles once which functions are usable, and both queries test that before they
 * call anything. Each query fetches the connection id first, because the other functions take it
 * as an argument.
 */
#include "platform/focus/space_queries.hpp"

#include <utility>

namespace tessmar::platform::focus {

SpaceQueries::SpaceQueries(SpaceFunctions table) : get_active_space_(std::move(table.get_active_space)) {
  has_sky_ = table.main_connection_id && table.copy_spaces_for_windows && table.space_get_type;
  if (has_sky_) {
    table_.main_connection_id = std::move(table.main_connection_id);
    table_.copy_spaces_for_windows = std::move(table.copy_spaces_for_windows);
    table_.space_get_type = std::move(table.space_get_type);
  }
}

std::optional<bool> SpaceQueries::window_on_fullscreen_space(std::uint32_t wid) const {
  if (!has_sky_) return std::nullopt;
  const ConnectionId connection = table_.main_connection_id();
  const auto spaces = table_.copy_spaces_for_windows(connection, kSpaceMaskAll, static_cast<std::int64_t>(wid));
  if (!spaces) return std::nullopt;
  bool fullscreen = false;
  for (const SpaceElement& element : *spaces) {
    if (!element) return std::nullopt;
    // No early exit here: a later unreadable element must still turn the answer into nothing, so
    // {14, unreadable} must not end as true.
    if (table_.space_get_type(connection, *element) == kSpaceTypeFullscreen) fullscreen = true;
  }
  return fullscreen;
}

bool SpaceQueries::active_space_is_system_overview() const {
  if (!has_sky_ || !get_active_space_) return false;
  const ConnectionId connection = table_.main_connection_id();
  return table_.space_get_type(connection, get_active_space_(connection)) == kSpaceTypeSystemOverview;
}

}  // namespace tessmar::platform::focus
