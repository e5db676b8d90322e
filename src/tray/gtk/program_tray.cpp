/*
 * Connects the GTK toolkit and the engine handle to the toolkit-neutral tray code. The constructor
 * sets the window icon and then makes the toolkit. build() puts the toolkit, the app and the
 * engine reads into one shared TrayApp for tray::build(), and start_poller() takes the resulting
 * items, refreshes them once and passes them to the polling thread. The lambdas capture the engine
 * handle by value, so they do not depend on the caller's reference staying valid.
 */
#include "tray/gtk/program_tray.hpp"

#include "app_icon/app_icon.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"
#include "tray/build.hpp"
#include "tray/gtk/app_icon.hpp"
#include "tray/gtk/open_url.hpp"
#include "tray/poller.hpp"
#include "tray/sync.hpp"

namespace tessmar::tray::gtk {

namespace {

// The default window icon, set before the toolkit is made: without it the
// tray shows the transparent fallback image, and no theme icon either.
std::optional<ThemedIcon> with_window_icon(std::optional<ThemedIcon> themed) {
  if (set_default_window_icon()) return themed;
  log::warn(log::targets::kLib, "the application icon cannot be read");
  return std::nullopt;
}

}  // namespace

std::optional<ThemedIcon> installed_app_icon() {
  auto themes = app_icon::installed_icon_theme(infra::paths::process_env());
  if (!themes) return std::nullopt;
  return ThemedIcon{std::string(app_icon::kIconName), std::move(*themes)};
}

ProgramTray::ProgramTray(platform::AppHandle& app, platform::MainLoop& loop, std::string version,
                         std::filesystem::path icon_dir, std::optional<ThemedIcon> icons_theme)
    : app_(app),
      loop_(loop),
      version_(std::move(version)),
      toolkit_(std::move(icon_dir), with_window_icon(std::move(icons_theme))) {}

Result<TrayItemsHolder> ProgramTray::build(const platform::engine_channel::EngineHandle& engine,
                                           const core::config::AppConfig& settings,
                                           const std::vector<core::displays::DisplayInfo>& displays) {
  // Designated initialisers cannot be passed through make_shared, so the record is made with new
  // and owned at once.
  auto app = std::shared_ptr<TrayApp>(new TrayApp{
      .toolkit = toolkit_,
      .app = app_,
      .settings = [engine] { return engine.config(); },
      .engine_state = [engine] { return engine.state(); },
      .open_url = [](std::string_view url) { return open_web_url(url); },
      .version = version_,
  });
  return tray::build(app, engine, settings, displays);
}

void ProgramTray::start_poller(const platform::engine_channel::EngineHandle& engine,
                               const core::engine::EngineState& state, TrayItemsHolder items) {
  // This refresh runs directly on the calling thread, while later ones are posted to loop_. It has
  // to come before items is moved away below.
  sync(items, state);
  // Starting from the signature of the state just shown keeps the first poll from posting a
  // refresh that changes nothing, unless a click asked for one.
  start_tray_poller(TrayPoller(PublishedState{.copy = [engine] { return engine.state(); },
                                              .generation = [engine] { return engine.state_generation(); }},
                               TraySignature::of(state), std::move(items), loop_));
}

}  // namespace tessmar::tray::gtk
