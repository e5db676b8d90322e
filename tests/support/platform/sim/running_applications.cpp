/*
 * Builds application descriptions from the shared State on each call, holding its mutex
 * throughout. Both lookups filter on `listed` and leave the rest to describe().
 */
#include "support/platform/sim/running_applications.hpp"

#include "support/platform/sim/images.hpp"
#include "support/platform/sim/palette.hpp"

namespace tessmar::platform::sim {

namespace {

// The caller holds the mutex. The icon takes its colour from the application's index, as the
// rendered windows do, so the two match.
RunningApplication describe(const State& s, const SimApp& app) {
  RunningApplication out;
  out.pid = app.pid;
  out.bundle_path = app.bundle_path;
  out.executable_path = app.executable_path;
  out.localized_name = app.localized_name;
  if (app.has_icon)
    out.icon = Image(
        std::make_shared<SimImage>(SimImage::Kind::AppIcon, app_color(s.app_index(app.pid)), std::to_string(app.pid)));
  return out;
}

}  // namespace

std::optional<RunningApplication> SimRunningApplications::application(std::int32_t pid) {
  std::lock_guard lock(state_->m);
  const SimApp* app = state_->app(pid);
  // An unlisted application gets the same answer as an unknown pid.
  if (!app || !app->listed) return std::nullopt;
  return describe(*state_, *app);
}

std::vector<RunningApplication> SimRunningApplications::applications() {
  std::lock_guard lock(state_->m);
  std::vector<RunningApplication> out;
  for (const auto& app : state_->apps)
    if (app.listed) out.push_back(describe(*state_, app));
  return out;
}

}  // namespace tessmar::platform::sim
