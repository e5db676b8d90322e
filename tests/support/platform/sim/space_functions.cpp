/*
 * Builds a table of callables that answer space queries from the shared state. Which callables
 * exist is fixed when the table is built, but answers are read at each call, so later scene
 * changes show through an older table.
 */
#include "support/platform/sim/space_functions.hpp"

namespace tessmar::platform::sim {

SpaceFunctions SimSpaceFunctions::lookup() {
  std::lock_guard lock(state_->m);
  SpaceFunctions f;
  // Each callable holds its own shared_ptr, so the state lives as long as any table made from it.
  auto state = state_;
  if (state_->has_main_connection) {
    f.main_connection_id = [state] {
      std::lock_guard lock(state->m);
      ++state->space_calls;
      return kConnectionId;
    };
  }
  if (state_->has_copy_spaces) {
    f.copy_spaces_for_windows = [state](ConnectionId, std::int32_t,
                                        std::int64_t window) -> std::optional<std::vector<SpaceElement>> {
      std::lock_guard lock(state->m);
      ++state->space_calls;
      // The range check keeps the cast from wrapping onto another window's number; numbers outside
      // it get the default space.
      if (window >= 0 && window <= UINT32_MAX) {
        auto it = state->window_spaces.find(static_cast<std::uint32_t>(window));
        if (it != state->window_spaces.end()) return it->second;
      }
      return std::vector<SpaceElement>{state->default_space};
    };
  }
  if (state_->has_space_type) {
    f.space_get_type = [state](ConnectionId, SpaceId space) {
      std::lock_guard lock(state->m);
      ++state->space_calls;
      auto it = state->space_types.find(space);
      return it == state->space_types.end() ? kSpaceTypeUser : it->second;
    };
  }
  if (state_->has_active_space) {
    f.get_active_space = [state](ConnectionId) {
      std::lock_guard lock(state->m);
      ++state->space_calls;
      return state->active_space;
    };
  }
  return f;
}

}  // namespace tessmar::platform::sim
