/*
 * Connects the build's analytics settings, the stored opt-out flag and the plug-in's client. The
 * tracker and the flag's getter both ask the store function afresh through flag_of, so a store
 * opened later is picked up. The setter fails while there is no store.
 */
#include "analytics.hpp"

#include "infra/analytics/flag.hpp"

#ifndef TESSMAR_ANALYTICS_APP_KEY
#error "the analytics build settings come from the build"
#endif

namespace tessmar {
namespace {

bool flag_of(const FlagStore& store) {
  auto* s = store ? store() : nullptr;
  return s == nullptr || infra::analytics::analytics_enabled(s->store_file(), s->registry());
}

}  // namespace

kitemetrics::Plugin analytics_plugin_from_build() {
  kitemetrics::ClientOptions options{.flush_interval = std::chrono::seconds(TESSMAR_ANALYTICS_FLUSH_SECONDS)};
  // An empty host setting leaves options.host as ClientOptions initialises it.
  if (std::string_view host = TESSMAR_ANALYTICS_HOST; !host.empty()) options.host = std::string(host);
  return kitemetrics::Builder(TESSMAR_ANALYTICS_APP_KEY).with_options(std::move(options)).build();
}

std::shared_ptr<infra::analytics::Tracker> analytics_tracker(kitemetrics::Plugin& plugin, FlagStore store) {
  return std::make_shared<infra::analytics::FlaggedTracker>(
      [store] { return flag_of(store); },
      [client = plugin.client()](std::string_view name, std::optional<nlohmann::json> props) -> Result<void> {
        // Without a client the event is dropped and the call still succeeds.
        if (!client) return {};
        return client->track_event(name, std::move(props));
      });
}

Result<bool> StoreAnalyticsFlag::analytics_enabled(platform::AppHandle&) { return flag_of(store_); }

Result<void> StoreAnalyticsFlag::set_analytics_enabled(platform::AppHandle&, bool enabled) {
  auto* s = store_ ? store_() : nullptr;
  if (s == nullptr) return fail("the settings store is not open yet");
  return infra::analytics::set_analytics_enabled(s->store_file(), s->registry(), enabled);
}

}  // namespace tessmar
