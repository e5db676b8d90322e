#pragma once
// What the tray works with besides its own items: the menu toolkit, the
// application (app events, usage tracking), the engine (published state,
// the live settings, user commands), the web-site opener and the version.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "core/config/app_config.hpp"
#include "core/engine/engine_state.hpp"
#include "platform/app_handle.hpp"
#include "result.hpp"
#include "tray/toolkit.hpp"

namespace tessmar::tray {

// The tray icon's id; the refresh paths find the icon again by it.
inline constexpr std::string_view kTrayId = "tessmar-tray";

// Opens an address with the system's default browser.
using UrlOpener = std::function<Result<void>(std::string_view url)>;

struct TrayApp {
  Toolkit& toolkit;
  platform::AppHandle& app;
  // The engine's live settings (EngineHandle::config: may wait up to 2 s).
  std::function<Result<core::config::AppConfig>()> settings;
  // The published engine state (EngineHandle::state: never waits).
  std::function<core::engine::EngineState()> engine_state;
  UrlOpener open_url;
  std::string version;
  // Set by a click on a preset or profile item: the toolkit flipped its mark
  // although the state may stay the same, so the next poll refreshes anyway.
  std::atomic<bool> refresh_requested{false};
};

}  // namespace tessmar::tray
