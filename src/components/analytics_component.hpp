#pragma once
// The analytics component's place among the components: the tracker the
// program hands usage events to, and the hook that sends the queue on exit.
// The analytics plug-in supplies both; until then events are dropped.

#include <functional>
#include <memory>

#include "components/component.hpp"
#include "infra/analytics/track.hpp"

namespace tessmar::components {

class AnalyticsComponent final : public Component {
 public:
  AnalyticsComponent(std::shared_ptr<infra::analytics::Tracker> tracker, std::function<void()> flush_on_exit)
      : tracker_(tracker ? std::move(tracker) : std::make_shared<infra::analytics::NullTracker>()),
        flush_on_exit_(std::move(flush_on_exit)) {}

  std::string_view name() const override { return "kitemetrics"; }
  infra::analytics::Tracker& tracker() { return *tracker_; }
  void on_exit() override {
    if (flush_on_exit_) flush_on_exit_();
  }

 private:
  std::shared_ptr<infra::analytics::Tracker> tracker_;
  std::function<void()> flush_on_exit_;
};

}  // namespace tessmar::components
