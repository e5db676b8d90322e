#pragma once
// The program's own filling of the set-up seams (setup.hpp): each seam on its
// own lines, in step order. Parts of the program that are not built yet keep
// a default that does nothing (or logs and drops what it gets); each of them
// replaces its default here.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/setup.hpp"
#include "app/shared_state.hpp"
#include "app/shell_app.hpp"
#include "components/deep_links.hpp"
#include "components/launch_at_login.hpp"
#include "components/log_outputs.hpp"
#include "components/updater_component.hpp"
#include "infra/config_store/config_store.hpp"
#include "ipc/managed_state.hpp"
#include "kitemetrics/plugin.hpp"
#include "platform/desktop.hpp"
#include "platform/main_loop.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"

namespace tessmar::windows {
class MainWindow;
class SettingsPage;
}// namespace tessmar::windows

namespace tessmar::app {

// What the tray offers after a settings edit; each member may stay empty
// (nothing to do). The tray fills it once it is built; the page's router
// reads it at each edit.
struct TrayRefresh {
  // The language the menu was last built in; none: unknown (no rebuild).
  std::function<std::optional<std::string>()> language;
  std::function<Result<void>(const std::string& language)> rebuild;
  std::function<void(const core::config::AppConfig&)> set_display_checks;
};

struct ProgramParts {
  platform::Desktop& desktop;
  ShellApp& app;
  infra::config_store::ConfigStore& store;
  components::LaunchAtLogin& launch_at_login;
  components::DeepLinks& deep_links;
  platform::shortcuts::GlobalShortcuts& shortcuts;
  windows::MainWindow* window;  // null: there is no window "main"
  SharedState& shared;  // where the MCP reconcile finds the engine handle
  TrayRefresh& tray_refresh;  // filled with the tray's refresh once it is built
  platform::MainLoop& loop;   // where the tray's refreshes run
  std::string version;        // the program's (the tray's line, the MCP server's information)
  // Runs once on the engine thread once its first target is on its way to
  // the screen (platform::start::StartOptions::after_first_focus).
  std::function<void()> after_first_focus = {};
};

SetupSeams program_seams(ProgramParts parts);

// The seam of steps 1 and 6: the log folder `locate` names, made when
// missing. A folder that cannot be made is warned of once, however often the
// seam is asked.
std::function<std::filesystem::path()> log_folder_seam(std::function<std::filesystem::path()> locate);

// What the settings page's host works with. It is called once, on the main
// thread, right after the engine's first target reached the screen (the
// engine dims before the web view exists): the page loads at start and stays
// loaded.
struct SettingsPageParts {
  windows::MainWindow& window;
  ShellApp& app;                         // app events (add_event_listener), exit, the store
  components::WebViewLog& log_output;    // attach the page to receive log records
  SharedState& shared;                   // the engine handle, once set-up registered it
  platform::MainLoop& loop;              // where answers and events are handed to the main thread
  platform::Desktop& desktop;            // what the router needs of the desktop
  components::UpdaterComponent& updater;  // the updater's bridge commands
  platform::shortcuts::GlobalShortcuts& shortcuts;  // registered again after an edit
  components::LaunchAtLogin& launch_at_login;       // applied again after an edit
  TrayRefresh& tray;                                // refreshed after an edit
  std::function<void()> restart;                    // ends and starts the program again
  kitemetrics::Plugin& analytics;                   // the page's "plugin:kitemetrics|..." commands
  infra::config_store::ConfigStore& store;          // the analytics opt-out flag's store
  std::string version;                              // the program's (the MCP server's information)
  std::string download_page;                        // where a failed update sends the user
};

// The router's lookups of the engine handle and the MCP state that set-up
// registers in the shared state; both find nothing before set-up registered them.
// `version` is the program's, for the MCP server's information.
ipc::InjectedState injected_state(SharedState& shared, std::string version);

// Puts the settings page into window "main" (the web view host); the page
// lives as long as the answer is kept.
std::unique_ptr<windows::SettingsPage> host_settings_page(SettingsPageParts parts);

}  // namespace tessmar::app
