#pragma once
// Application icons by owner name, as PNG bytes, with a process-wide cache in
// memory: once resolved (to an image or to none), a name is served from the
// cache until the process ends or remember() replaces it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/icon/png.hpp"

namespace tessmar::platform::icon {

using IconMap = std::map<std::string, std::optional<Png>>;

// Every requested name is a key of the answer. A name missing from the cache
// is resolved, in this order, by the running application of the process that
// owns its frontmost on-screen window, by the first running application whose
// bundle path, executable path or localized name matches it, and last by the
// "gearshape" symbol (with a DEBUG line); the answer is cached, none
// included. Cache keys compare exactly. Safe from several threads at once: a
// second caller waits while the first resolves its misses.
IconMap app_icons(Desktop& desktop, const std::vector<std::string>& names);

// Stores PNG bytes for a name in the cache, replacing what was there.
void remember(const std::string& name, Png png);

}  // namespace tessmar::platform::icon
