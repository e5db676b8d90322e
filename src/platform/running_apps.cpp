#include "platform/running_apps.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/focus/window_list.hpp"

namespace tessmar::platform {

std::vector<std::string> running_apps(WindowServer& server) {
  // Each process's name: that of its windows on layer 0 before its others,
  // the first in byte order among them. The program's own are left out.
  struct Named {
    bool other_layer = false;
    std::string name;
  };
  const std::int32_t own = server.own_pid();
  std::map<std::int32_t, Named> by_process;
  std::vector<std::string> names;
  for (auto& window : focus::on_screen_windows(server)) {
    if (window.owner_name.empty() || window.pid == own) continue;
    Named candidate{window.layer != 0, std::move(window.owner_name)};
    if (window.pid <= 0) {
      names.push_back(std::move(candidate.name));
      continue;
    }
    auto [it, added] = by_process.try_emplace(window.pid, candidate);
    if (!added && std::tie(candidate.other_layer, candidate.name) < std::tie(it->second.other_layer, it->second.name))
      it->second = std::move(candidate);
  }
  for (auto& [pid, named] : by_process) names.push_back(std::move(named.name));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace tessmar::platform
