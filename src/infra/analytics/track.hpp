#pragma once
// Usage-event tracking as the rest of the program sees it.

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace tessmar::infra::analytics {

// Hands an event to the analytics component. Implementations check the opt-out
// flag (the store key "analyticsEnabled"; missing or unreadable counts as on),
// stamp and queue the event and return at once without network access; a
// failure is logged as "[Analytics] track {name} failed: {e}" under
// "tessmar_lib::infra::analytics" and never reported to the caller.
class Tracker {
 public:
  virtual ~Tracker() = default;
  virtual void track(std::string_view name, std::optional<nlohmann::json> properties) = 0;
};

// A tracker that drops every event (until the analytics component exists).
class NullTracker final : public Tracker {
 public:
  void track(std::string_view, std::optional<nlohmann::json>) override {}
};

}  // namespace tessmar::infra::analytics
