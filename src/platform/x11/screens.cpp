#include "platform/x11/screens.hpp"

#include "platform/x11/errors.hpp"

namespace tessmar::platform::x11 {

std::vector<ScreenDescription> describe_monitors(const std::vector<Monitor>& monitors) {
  std::vector<ScreenDescription> out;
  if (monitors.empty()) return out;
  const Monitor& primary = monitors.front();
  const double h0 = primary.height;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    ScreenDescription s;
    s.origin_x = static_cast<double>(m.x - primary.x);
    s.origin_y = h0 - static_cast<double>(m.height) - static_cast<double>(m.y - primary.y);
    s.width = m.width;
    s.height = m.height;
    // The output id stays with the monitor whatever RandR's order; a monitor
    // without one has no number (the caller names it by its place).
    s.display_number = m.output;
    s.backing_scale_factor = 1.0;
    s.localized_name = m.name;
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<ScreenDescription> X11Screens::screens() {
  auto connection = session_.thread_connection();
  if (!connection) return {};
  ErrorTrap trap(connection->display());
  return describe_monitors(read_monitors(*connection));
}

}  // namespace tessmar::platform::x11
