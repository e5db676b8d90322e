/*
 * Builds the application list by grouping the mapped client windows by owning process, then
 * finding an icon for each group. Both public queries go through collect(), which reads the
 * windows in a first pass and picks icons in a second, because an icon may come from any window or
 * class of the process. Without a connection the result is empty.
 */
#include "platform/x11/running_applications.hpp"

#include <X11/Xatom.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/x11/argb_image.hpp"
#include "platform/x11/clients.hpp"
#include "platform/x11/desktop_entries.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/icon_file.hpp"
#include "platform/x11/icon_theme.hpp"
#include "platform/x11/properties.hpp"

namespace tessmar::platform::x11 {

std::optional<std::string> executable_path_of(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  std::error_code error;
  // The error_code overload reports a vanished process or a denied link as an error instead of
  // throwing.
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error || target.empty()) return std::nullopt;
  return target.string();
}

namespace {

// A process that owns managed windows, while they are read.
struct Owner {
  RunningApplication app;
  std::vector<Window> windows;
  std::vector<std::pair<std::string, std::string>> classes;  // WM_CLASS instance and class, each once
};

// The icon the desktop entry of one of the windows' classes names.
std::optional<Image> desktop_icon(const Owner& owner, const DesktopEntries& entries,
                                  const std::vector<std::filesystem::path>& dirs) {
  // Classes are tried in the order they were first seen; one without an entry, a named icon or a
  // loadable file passes the turn to the next.
  for (const auto& [instance, klass] : owner.classes) {
    const DesktopEntry* entry = entries.for_window(instance, klass);
    if (entry == nullptr || !entry->icon) continue;
    if (auto file = find_icon_file(*entry->icon, dirs, kDesktopIconSide)) {
      if (auto image = load_icon_file(*file, kDesktopIconSide)) return image;
    }
  }
  return std::nullopt;
}

// The _NET_WM_ICON of the first window that has one.
std::optional<Image> window_icon(const Connection& c, const Owner& owner) {
  for (Window window : owner.windows) {
    if (auto value = read_card32(c.display(), window, c.atoms().net_wm_icon, XA_CARDINAL, 1 << 22)) {
      if (auto icon = pick_icon(*value)) return icon;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<RunningApplication> X11RunningApplications::collect(std::optional<std::int32_t> only) {
  std::vector<RunningApplication> apps;
  auto connection = session_.thread_connection();
  if (!connection) return apps;
  const Connection& c = *connection;
  // A client can destroy its window while it is being read, which raises an X error. The trap
  // stays in scope through the icon pass, since window_icon reads windows again.
  ErrorTrap trap(c.display());
  std::vector<Owner> owners;
  for (Window window : mapped_clients(c)) {
    const auto pid64 = window_pid(c, window);
    // Checked before narrowing: 4294967297 would otherwise become pid 1.
    if (!pid64 || *pid64 <= 0 || *pid64 > INT32_MAX) continue;
    const auto pid = static_cast<std::int32_t>(*pid64);
    if (only && *only != pid) continue;
    // A linear search over a vector keeps the order of first appearance: windows of pids 1001,
    // 1002, 1001 give two owners, 1001 first with two windows.
    auto owner = std::find_if(owners.begin(), owners.end(), [&](const Owner& o) { return o.app.pid == pid; });
    if (owner == owners.end()) {
      Owner fresh;
      fresh.app.pid = pid;
      fresh.app.executable_path = executable_path_of(pid);
      owners.push_back(std::move(fresh));
      // Taken anew because push_back may have moved the vector's storage.
      owner = std::prev(owners.end());
    }
    owner->windows.push_back(window);
    // The first window that yields a name decides it; later ones are asked only while there is
    // none.
    if (!owner->app.localized_name) owner->app.localized_name = window_owner_name(c, window);
    if (auto wm_class = read_wm_class(c.display(), window);
        wm_class && std::find(owner->classes.begin(), owner->classes.end(), *wm_class) == owner->classes.end()) {
      owner->classes.push_back(std::move(*wm_class));
    }
  }
  // Spares reading the desktop entries when no window matched.
  if (owners.empty()) return apps;
  const auto dirs = infra::paths::data_dirs(env_);
  const auto entries = DesktopEntries::read(dirs);
  for (Owner& owner : owners) {
    owner.app.icon = desktop_icon(owner, entries, dirs);
    if (!owner.app.icon) owner.app.icon = window_icon(c, owner);
    apps.push_back(std::move(owner.app));
  }
  return apps;
}

std::optional<RunningApplication> X11RunningApplications::application(std::int32_t pid) {
  // The pid filter leaves at most one owner, so the front element is the whole answer.
  auto apps = collect(pid);
  if (apps.empty()) return std::nullopt;
  return std::move(apps.front());
}

std::vector<RunningApplication> X11RunningApplications::applications() { return collect(std::nullopt); }

}  // namespace tessmar::platform::x11
