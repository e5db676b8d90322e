#pragma once
// The connected screens as the windowing system lists them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessmar::platform {

// One screen. The frame is in global points with the origin at the
// BOTTOM-left corner of the first screen and y growing upward (the
// windowing system's own convention); turning it into the top-left space of
// `core::displays::Rect` is the caller's work: y_top = H0 - origin_y - height,
// H0 being the height of the first screen.
struct ScreenDescription {
  double origin_x = 0;
  double origin_y = 0;
  double width = 0;
  double height = 0;
  // The screen's display number ("NSScreenNumber"); nothing when the screen
  // has none, which the caller turns into the id "screen-{index}".
  std::optional<std::uint32_t> display_number{};
  double backing_scale_factor = 1.0;
  std::string localized_name{};

  bool operator==(const ScreenDescription&) const = default;
};

class Screens {
 public:
  virtual ~Screens() = default;

  // Every connected screen, in the system's order; the first is the primary
  // one (it carries the menu bar). Empty when there is no screen. Meant for
  // the main thread; callers check MainLoop::is_main_thread and answer an
  // empty list elsewhere.
  virtual std::vector<ScreenDescription> screens() = 0;
};

}  // namespace tessmar::platform
