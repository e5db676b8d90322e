#pragma once
// Application icons by owner name, as PNG bytes, with a process-wide cache in
// memory: once resolved (to an image or to none), a name is served from the
// cache until the process ends or remember() replaces it.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/icon/png.hpp"

namespace tessmar::platform::icon {

using IconMap = std::map<std::string, std::optional<Png>>;

// Resolved icons by exact name, none included. Safe from several threads at
// once.
class IconCache {
 public:
  // Every requested name is a key of the answer. A name missing from the
  // cache is resolved, in this order, by the running application of the
  // process that owns its frontmost on-screen window, by the first running
  // application whose bundle path, executable path or localized name matches
  // it, and last by the "gearshape" symbol (with a DEBUG line); the answer is
  // cached, none included. Cache keys compare exactly. A second caller waits
  // while the first resolves its misses.
  IconMap icons(Desktop& desktop, const std::vector<std::string>& names);
  // Stores PNG bytes for a name, replacing what was there.
  void remember(const std::string& name, Png png);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::optional<Png>> icons_;
};

// The cache of this process, which lives until the process ends.
IconCache& process_icon_cache();

// The icons of the names through the process's cache.
IconMap app_icons(Desktop& desktop, const std::vector<std::string>& names);

// Stores PNG bytes for a name in the process's cache, replacing what was there.
void remember(const std::string& name, Png png);

}  // namespace tessmar::platform::icon
