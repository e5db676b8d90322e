/*
 * Answers icon requests from a map of earlier results guarded by one mutex, and resolves the names
 * the map lacks. A request gathers its misses under the lock, reads the window list without it,
 * then takes the lock again to resolve and store them. Resolving tries the process that owns a
 * window of that name, then a search of the running applications, then the fallback symbol. The
 * free functions at the end work on a single cache shared by the whole process.
 */
#include "platform/icon/app_icons.hpp"

#include <mutex>
#include <unordered_map>

#include "log/log.hpp"
#include "platform/focus/window_list.hpp"
#include "platform/icon/app_ident.hpp"
#include "platform/icon/log_target.hpp"
#include "platform/icon/lower_case.hpp"

namespace tessmar::platform::icon {

namespace {

// Owner name to the process of its frontmost on-screen window.
std::unordered_map<std::string, std::int32_t> owner_map(WindowServer& server) {
  std::unordered_map<std::string, std::int32_t> owners;
  for (const auto& window : focus::on_screen_windows(server)) {
    // emplace leaves an existing key alone, so the first window listed for an owner name decides
    // the pid.
    if (!window.owner_name.empty()) owners.emplace(window.owner_name, window.pid);
  }
  return owners;
}

std::optional<RunningApplication> find_running_app(RunningApplications& apps, const std::string& name) {
  const std::string lowered = to_lower(name);
  for (auto& app : apps.applications()) {
    if (app_ident_matches(name, app.bundle_path) || app_ident_matches(name, app.executable_path) ||
        (app.localized_name && to_lower(*app.localized_name) == lowered)) {
      return std::move(app);
    }
  }
  return std::nullopt;
}

std::optional<Png> resolve(Desktop& desktop, const std::string& name,
                           const std::unordered_map<std::string, std::int32_t>& owners) {
  Images& images = desktop.images();
  RunningApplications& apps = desktop.running_applications();
  if (auto owner = owners.find(name); owner != owners.end()) {
    if (auto app = apps.application(owner->second)) {
      // An application that yields no PNG does not end the lookup: control falls through to the
      // search, and from there to the symbol.
      if (auto png = app_to_png(images, *app)) return png;
    }
  }
  if (auto app = find_running_app(apps, name)) {
    if (auto png = app_to_png(images, *app)) return png;
  }
  log::debug(kLogTarget, "[Icon] no app icon for {}, falling back to SF Symbol", name);
  return symbol_png(images);
}

}  // namespace

IconMap IconCache::icons(Desktop& desktop, const std::vector<std::string>& names) {
  IconMap result;
  std::vector<const std::string*> misses;
  {
    std::lock_guard lock(mutex_);
    for (const std::string& name : names) {
      if (auto hit = icons_.find(name); hit != icons_.end()) {
        result.insert_or_assign(name, hit->second);
      } else {
        misses.push_back(&name);
      }
    }
  }
  if (misses.empty()) return result;

  const auto owners = owner_map(desktop.window_server());
  std::lock_guard lock(mutex_);
  for (const std::string* name : misses) {
    auto png = resolve(desktop, *name, owners);
    // Copied into the cache first, because the next line moves the bytes into the answer.
    icons_.insert_or_assign(*name, png);
    result.insert_or_assign(*name, std::move(png));
  }
  return result;
}

void IconCache::remember(const std::string& name, Png png) {
  std::lock_guard lock(mutex_);
  icons_.insert_or_assign(name, std::move(png));
}

IconCache& process_icon_cache() {
  // A function-local static is built once, on the first call, even when several threads make that
  // call together.
  static IconCache instance;
  return instance;
}

IconMap app_icons(Desktop& desktop, const std::vector<std::string>& names) {
  return process_icon_cache().icons(desktop, names);
}

void remember(const std::string& name, Png png) { process_icon_cache().remember(name, std::move(png)); }

}  // namespace tessmar::platform::icon
