#include "platform/running_apps.hpp"

#include <algorithm>

#include "platform/focus/window_list.hpp"

namespace tessmar::platform {

std::vector<std::string> running_apps(WindowServer& server) {
  const std::int32_t own = server.own_pid();
  std::vector<std::string> names;
  for (auto& window : focus::on_screen_windows(server)) {
    if (!window.owner_name.empty() && window.pid != own) names.push_back(std::move(window.owner_name));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace tessmar::platform
