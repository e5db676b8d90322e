/*
 * Builds a TrayApp whose surroundings a test controls, along with small builders for profiles and
 * displays. The app's callbacks read the rig's own fields when they run, so a test can change the
 * settings or set an error after construction. Commands travel the other way: a handle from the
 * rig sends into a channel that the test then drains.
 */
#pragma once
// Test support for the tray: the fake toolkit, a recording application, an
// engine channel whose commands the test reads, a published state and the
// settings the engine would answer (or an error).

#include <optional>
#include <vector>

#include "platform/engine_channel/engine_handle.hpp"
#include "support/fake_toolkit.hpp"
#include "support/recording_app.hpp"
#include "tray/tray_app.hpp"

namespace tessmar::tray::testing {

using platform::commands::UserCmd;
using platform::engine_channel::EngineHandle;

inline core::config::Profile profile(std::string id, std::string name, std::uint8_t intensity = 40) {
  core::config::Profile p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.intensity = intensity;
  return p;
}

inline core::displays::DisplayInfo display(std::string id, std::optional<std::string> name = std::nullopt) {
  core::displays::DisplayInfo d;
  d.id = std::move(id);
  d.name = std::move(name);
  return d;
}

inline core::config::DisplayConfig display_cfg(std::string id, bool enabled) {
  core::config::DisplayConfig c;
  c.display_id = std::move(id);
  c.enabled = enabled;
  return c;
}

struct TrayRig {
  TrayRig() {
    auto [s, r] = platform::engine_channel::make_msg_channel();
    sender.emplace(std::move(s));
    receiver.emplace(std::move(r));
    settings = core::config::AppConfig::defaults();
    // Copied from the settings so that the first published state and the settings agree on the
    // profiles and the active one.
    state.active_profile_id = settings.active_profile_id;
    state.profiles = settings.profiles;
    published = platform::engine_channel::make_shared_engine_state(state);
    // The callbacks below capture this, so the rig must stay at one address while the app can call
    // them.
    app = std::shared_ptr<TrayApp>(new TrayApp{
        .toolkit = toolkit,
        .app = recording,
        .settings = [this]() -> Result<core::config::AppConfig> {
          if (settings_error) return fail(*settings_error);
          return settings;
        },
        .engine_state = [this] { return published->copy(); },
        .open_url = [this](std::string_view url) -> Result<void> {
          opened.emplace_back(url);
          return {};
        },
        .version = "1.0.1",
    });
  }

  EngineHandle engine() const { return EngineHandle(*sender, published); }

  void publish(core::engine::EngineState s) { published->publish(std::move(s)); }

  // The user commands sent so far, oldest first.
  std::vector<UserCmd> sent() {
    std::vector<UserCmd> out;
    // Reading empties the channel: after two commands the first call returns both and a second
    // returns none. Messages of other kinds are taken out too and dropped.
    while (auto msg = receiver->try_receive()) {
      if (auto* cmd = std::get_if<platform::engine_channel::PlatformMsg::Cmd>(&msg->value)) out.push_back(cmd->cmd);
    }
    return out;
  }

  tessmar::testing::FakeToolkit toolkit;
  tessmar::testing::RecordingApp recording;
  std::optional<platform::engine_channel::MsgSender> sender;
  std::optional<platform::engine_channel::MsgReceiver> receiver;
  core::config::AppConfig settings;
  std::optional<std::string> settings_error;
  core::engine::EngineState state;
  std::shared_ptr<platform::engine_channel::SharedEngineState> published;
  std::vector<std::string> opened;
  // Declared last, so this reference is released first, while the fields its callbacks use still
  // exist.
  std::shared_ptr<TrayApp> app;
};

}  // namespace tessmar::tray::testing
