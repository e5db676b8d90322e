#pragma once
// The list of connected displays shared between the engine thread, the
// screen-change handler and the focus threads: a read-write lock around the
// list. Writers replace the whole list; readers copy it before use.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "core/displays/displays.hpp"

namespace tessmar::platform {

struct SharedDisplays {
  mutable std::shared_mutex mutex;
  std::vector<core::displays::DisplayInfo> displays;

  // A copy of the list, taken under the read lock.
  std::vector<core::displays::DisplayInfo> copy() const {
    std::shared_lock lock(mutex);
    return displays;
  }

  // Replaces the list under the write lock.
  void replace(std::vector<core::displays::DisplayInfo> list) {
    std::unique_lock lock(mutex);
    displays = std::move(list);
  }
};

inline std::shared_ptr<SharedDisplays> make_shared_displays(std::vector<core::displays::DisplayInfo> list = {}) {
  auto shared = std::make_shared<SharedDisplays>();
  shared->displays = std::move(list);
  return shared;
}

}  // namespace tessmar::platform
