#pragma once
// Analytics in the running program: the plug-in configured from the build
// settings (App Key, service address, upload interval), the tracker that
// reads the opt-out flag before handing an event to the plug-in's client,
// and the flag's two commands for the settings page.

#include <functional>
#include <memory>

#include "infra/analytics/flagged_tracker.hpp"
#include "infra/config_store/config_store.hpp"
#include "ipc/command_services.hpp"
#include "kitemetrics/plugin.hpp"
#include "windows/settings_page.hpp"

namespace tessmar::app {

// The plug-in as this build configures it (not yet set up). Without a
// service address the self-hosted App Key leaves tracking disabled.
kitemetrics::Plugin analytics_plugin_from_build();

// The settings store that holds the flag; null until the program has one
// (the flag then counts as on).
using FlagStore = std::function<infra::config_store::ConfigStore*()>;

// The program's tracker over a set-up plug-in.
std::shared_ptr<infra::analytics::Tracker> analytics_tracker(kitemetrics::Plugin& plugin, FlagStore store);

// The settings page's commands of the plug-in ("plugin:kitemetrics|track_event"),
// answered at once: they only queue. The page's own events do not read the
// opt-out flag (the page keeps its own copy of it).
windows::HostCommands analytics_commands(kitemetrics::Plugin& plugin);

// "get_analytics_enabled" and "set_analytics_enabled".
class StoreAnalyticsFlag final : public ipc::AnalyticsFlag {
 public:
  explicit StoreAnalyticsFlag(FlagStore store) : store_(std::move(store)) {}
  Result<bool> analytics_enabled(platform::AppHandle& app) override;
  Result<void> set_analytics_enabled(platform::AppHandle& app, bool enabled) override;

 private:
  FlagStore store_;
};

}  // namespace tessmar::app
