#pragma once
// The tracker of the running program: each event first reads the opt-out
// flag (anew, so a change counts from the next event), then goes to the
// analytics client, which only queues it. A refused event is logged as a
// warning and never reported to the caller.

#include <functional>
#include <optional>
#include <string_view>

#include "infra/analytics/track.hpp"
#include "result.hpp"

namespace tessmar::infra::analytics {

// Where a tracked event goes (the analytics client's `track_event`).
using EventSink = std::function<Result<void>(std::string_view name, std::optional<nlohmann::json> properties)>;

class FlaggedTracker final : public Tracker {
 public:
  FlaggedTracker(std::function<bool()> enabled, EventSink sink)
      : enabled_(std::move(enabled)), sink_(std::move(sink)) {}

  void track(std::string_view name, std::optional<nlohmann::json> properties) override;

 private:
  std::function<bool()> enabled_;
  EventSink sink_;
};

}  // namespace tessmar::infra::analytics
