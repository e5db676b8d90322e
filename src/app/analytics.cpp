/*
 * Builds the plug-in from the build settings and gives it two ways in: a tracker that consults the
 * opt-out flag, and page commands that go straight to the plug-in. The flag class reads and writes
 * the same stored flag as the tracker, through a function that may answer null.
 */
#include "app/analytics.hpp"

#include <fmt/format.h>

#include "infra/analytics/flag.hpp"

#ifndef TESSMAR_ANALYTICS_APP_KEY
#error "the analytics build settings come from the build"
#endif

namespace tessmar::app {
namespace {

bool flag_of(const FlagStore& store) {
  // An empty function and a null store are treated alike: the flag counts as on.
  auto* s = store ? store() : nullptr;
  return s == nullptr || infra::analytics::analytics_enabled(s->store_file(), s->registry());
}

}  // namespace

kitemetrics::Plugin analytics_plugin_from_build() {
  kitemetrics::ClientOptions options{.flush_interval = std::chrono::seconds(TESSMAR_ANALYTICS_FLUSH_SECONDS)};
  if (std::string_view host = TESSMAR_ANALYTICS_HOST; !host.empty()) options.host = std::string(host);
  return kitemetrics::Builder(TESSMAR_ANALYTICS_APP_KEY).with_options(std::move(options)).build();
}

std::shared_ptr<infra::analytics::Tracker> analytics_tracker(kitemetrics::Plugin& plugin, FlagStore store) {
  return std::make_shared<infra::analytics::FlaggedTracker>(
      [store = std::move(store)] { return flag_of(store); },
      [client = plugin.client()](std::string_view name, std::optional<nlohmann::json> props) -> Result<void> {
        if (!client) return {};
        return client->track_event(name, std::move(props));
      });
}

// The returned commands hold the plug-in by reference, so it must outlive them.
windows::HostCommands analytics_commands(kitemetrics::Plugin& plugin) {
  static constexpr std::string_view kPrefix = "plugin:kitemetrics|";
  static constexpr std::string_view kTrack = "plugin:kitemetrics|track_event";
  windows::HostCommands commands;
  // Claims the whole prefix, so an unknown plug-in command is answered in run with an error.
  commands.handles = [](std::string_view cmd) { return cmd.starts_with(kPrefix); };
  commands.run = [&plugin](std::string_view cmd, const core::json::Json& args, ipc::AnswerFn answer) {
    // Only the page's events are the settings window's; feedback is the feedback window's.
    if (cmd != kTrack) return answer(std::unexpected(fmt::format("command {} not found", cmd.substr(kPrefix.size()))));
    auto done = plugin.handle_command("track_event", args);
    // The result has two layers: an empty outer one means the plug-in does not know the command,
    // an inner error means it ran and failed. The outer must be tested before it is dereferenced.
    if (!done) return answer(std::unexpected(std::string("command track_event not found")));
    if (!*done) return answer(std::unexpected(std::move(done->error())));
    answer(ipc::json_value(core::json::OrderedJson(**done)));
  };
  return commands;
}

Result<bool> StoreAnalyticsFlag::analytics_enabled(platform::AppHandle&) { return flag_of(store_); }

Result<void> StoreAnalyticsFlag::set_analytics_enabled(platform::AppHandle&, bool enabled) {
  auto* s = store_ ? store_() : nullptr;
  if (s == nullptr) return fail("the settings store is not open yet");
  return infra::analytics::set_analytics_enabled(s->store_file(), s->registry(), enabled);
}

}  // namespace tessmar::app
