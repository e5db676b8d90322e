/*
 * Stores an event as one string, the name and then any properties as JSON text, under a mutex so
 * that one thread can track while another reads a copy.
 */
#pragma once
// A tracker that records events for assertions: "dim_intensity {\"intensity\":255}".

#include <mutex>
#include <string>
#include <vector>

#include "infra/analytics/track.hpp"

namespace tessmar::testing {

class RecordingTracker final : public infra::analytics::Tracker {
 public:
  void track(std::string_view name, std::optional<nlohmann::json> properties) override {
    std::lock_guard lock(mutex_);
    std::string s(name);
    // Object keys are dumped in sorted order, so the text does not depend on insertion order.
    if (properties) s += " " + properties->dump();
    events_.push_back(std::move(s));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace tessmar::testing
