/*
 * Converts the desktop's screen list into display records and formats such records for log lines.
 * The conversion is a plain function of the list it is given; the thread check sits in the
 * function that reads the desktop, which then hands over to the conversion.
 */
#include "platform/displays/current_displays.hpp"

#include <fmt/format.h>

#include "core/json/json.hpp"

namespace tessmar::platform::displays {

std::vector<core::displays::DisplayInfo> to_display_infos(const std::vector<ScreenDescription>& screens) {
  std::vector<core::displays::DisplayInfo> out;
  out.reserve(screens.size());
  // An empty list has no front element to read, so the height falls back to 0 and the loop does
  // not run.
  const double h0 = screens.empty() ? 0.0 : screens.front().height;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const ScreenDescription& s = screens[i];
    core::displays::DisplayInfo d;
    d.id = s.display_number ? std::to_string(*s.display_number) : fmt::format("screen-{}", i);
    d.frame = core::displays::Rect{s.origin_x, h0 - s.origin_y - s.height, s.width, s.height};
    d.is_primary = i == 0;
    d.scale_factor = s.backing_scale_factor;
    d.name = s.localized_name;
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<core::displays::DisplayInfo> current_displays(Desktop& desktop) {
  // Callers cannot tell this empty list from a desktop without screens.
  if (!desktop.main_loop().is_main_thread()) return {};
  return to_display_infos(desktop.screens().screens());
}

std::string describe_displays(const std::vector<core::displays::DisplayInfo>& displays, bool with_primary) {
  std::string out = "[";
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const auto& d = displays[i];
    if (i > 0) out += ", ";
    out += fmt::format("({}, {}, {}", core::json::quoted(d.id), core::json::float_text(d.frame.width),
                       core::json::float_text(d.frame.height));
    // The entry's closing parenthesis waits until the optional flag is written.
    if (with_primary) out += d.is_primary ? ", true" : ", false";
    out += ")";
  }
  out += "]";
  return out;
}

}  // namespace tessmar::platform::displays
