/*
 * Asks the flag first and hands the event to the sink only when it is on; an error result becomes
 * a warning.
 */
#include "infra/analytics/flagged_tracker.hpp"

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::infra::analytics {

void FlaggedTracker::track(std::string_view name, std::optional<nlohmann::json> properties) {
  if (!enabled_()) return;
  if (auto tracked = sink_(name, std::move(properties)); !tracked) {
    log::warn(log::targets::kAnalytics, "[Analytics] track {} failed: {}", name, tracked.error());
  }
}

}  // namespace tessmar::infra::analytics
