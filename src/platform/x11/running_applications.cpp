#include "platform/x11/running_applications.hpp"

#include <X11/Xatom.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/x11/argb_image.hpp"
#include "platform/x11/clients.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/properties.hpp"

namespace tessmar::platform::x11 {

std::optional<std::string> executable_path_of(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  std::error_code error;
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error || target.empty()) return std::nullopt;
  return target.string();
}

std::vector<RunningApplication> X11RunningApplications::collect(std::optional<std::int32_t> only) {
  std::vector<RunningApplication> apps;
  auto connection = session_.thread_connection();
  if (!connection) return apps;
  const Connection& c = *connection;
  ErrorTrap trap(c.display());
  for (Window window : mapped_clients(c)) {
    const auto pid64 = window_pid(c, window);
    if (!pid64 || *pid64 <= 0 || *pid64 > INT32_MAX) continue;
    const auto pid = static_cast<std::int32_t>(*pid64);
    if (only && *only != pid) continue;
    auto app = std::find_if(apps.begin(), apps.end(), [&](const RunningApplication& a) { return a.pid == pid; });
    if (app == apps.end()) {
      RunningApplication fresh;
      fresh.pid = pid;
      fresh.executable_path = executable_path_of(pid);
      apps.push_back(std::move(fresh));
      app = std::prev(apps.end());
    }
    if (!app->localized_name) app->localized_name = window_owner_name(c, window);
    if (!app->icon) {
      if (auto value = read_card32(c.display(), window, c.atoms().net_wm_icon, XA_CARDINAL, 1 << 22)) {
        app->icon = pick_icon(*value);
      }
    }
  }
  return apps;
}

std::optional<RunningApplication> X11RunningApplications::application(std::int32_t pid) {
  auto apps = collect(pid);
  if (apps.empty()) return std::nullopt;
  return std::move(apps.front());
}

std::vector<RunningApplication> X11RunningApplications::applications() { return collect(std::nullopt); }

}  // namespace tessmar::platform::x11
