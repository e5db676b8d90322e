#pragma once
// What a focus snapshot reads: the desktop, its space functions (looked up on
// first use, once, from whichever thread asks first, and kept) and a
// monotonic clock for timing the snapshot. The platform start makes one for
// the process and shares it between the focus threads and the engine thread.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/desktop.hpp"
#include "platform/focus/space_queries.hpp"

namespace tessmar::platform::focus {

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

class FocusSources {
 public:
  // An empty clock means std::chrono::steady_clock. The desktop must outlive
  // the sources.
  explicit FocusSources(Desktop& desktop, MonotonicClock clock = {});

  FocusSources(const FocusSources&) = delete;
  FocusSources& operator=(const FocusSources&) = delete;

  Desktop& desktop() const { return desktop_; }

  // The space questions; the lookup runs on the first call only.
  const SpaceQueries& spaces() const;

  std::chrono::steady_clock::time_point now() const;

 private:
  Desktop& desktop_;
  MonotonicClock clock_;
  mutable std::once_flag lookup_once_;
  mutable std::optional<SpaceQueries> spaces_;
};

}  // namespace tessmar::platform::focus
