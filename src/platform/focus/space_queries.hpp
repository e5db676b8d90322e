#pragma once
// The window server's space questions: is a window on a fullscreen space, is
// the system overview showing. Built once from the looked-up space functions
// and kept; what was not found gives no answer.

#include <cstdint>
#include <optional>

#include "platform/space_functions.hpp"

namespace tessmar::platform::focus {

class SpaceQueries {
 public:
  // Keeps the main-connection, copy-spaces and space-type functions only
  // when all three were found (one or two of them are of no use alone), and
  // the active-space function on its own.
  explicit SpaceQueries(SpaceFunctions table);

  bool has_space_functions() const { return has_sky_; }
  bool has_active_space() const { return static_cast<bool>(get_active_space_); }

  // Whether the window is on a fullscreen space: nothing without the space
  // functions, when the window's spaces cannot be read, or when one of them
  // does not read as a number (also after a fullscreen space was seen);
  // false for a window on no space.
  std::optional<bool> window_on_fullscreen_space(std::uint32_t wid) const;

  // True when the active space is the system overview; false whenever a
  // function it needs is missing.
  bool active_space_is_system_overview() const;

 private:
  bool has_sky_ = false;
  SpaceFunctions table_;
  std::function<SpaceId(ConnectionId)> get_active_space_;
};

}  // namespace tessmar::platform::focus
