#pragma once
// The connected displays as `DisplayInfo` records, read from the desktop's
// screen list: ids, frames turned into the top-left space, the primary
// display first, scale factors and names.

#include <string>
#include <string_view>
#include <vector>

#include "core/displays/displays.hpp"
#include "log/targets.hpp"
#include "platform/desktop.hpp"

namespace tessmar::platform::displays {

inline constexpr std::string_view kLogTarget = log::targets::kPlatform;

// One record per screen, in the screen list's order (index i from 0):
// - id: the display number in decimal, or "screen-{i}" when the screen has none;
// - frame: x as given, y = H0 - origin y - height, where H0 is the height of
//   the first screen (the bottom-left origin turned into a top-left one
//   measured from the top of the first screen), width and height as given;
// - is_primary: the first screen only;
// - scale_factor and name: as the screen reports them (name always present).
std::vector<core::displays::DisplayInfo> to_display_infos(const std::vector<ScreenDescription>& screens);

// to_display_infos of the desktop's screens. Only meaningful on the main
// thread: elsewhere the answer is an empty list.
std::vector<core::displays::DisplayInfo> current_displays(Desktop& desktop);

// The displays for log lines: a bracketed list of parenthesised entries,
// `[("1", 1512.0, 982.0, true), ("2", 1920.0, 1080.0, false)]` with the
// primary flag, `[("1", 1512.0, 982.0)]` without.
std::string describe_displays(const std::vector<core::displays::DisplayInfo>& displays, bool with_primary);

}  // namespace tessmar::platform::displays
