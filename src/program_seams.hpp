#pragma once
// The program's own filling of the set-up seams (setup.hpp): each seam on its
// own lines, in step order. Parts of the program that are not built yet keep
// a default that does nothing (or logs and drops what it gets); each of them
// replaces its default here.

#include "components/deep_links.hpp"
#include "components/launch_at_login.hpp"
#include "components/log_outputs.hpp"
#include "components/updater_component.hpp"
#include "infra/config_store/config_store.hpp"
#include "ipc/managed_state.hpp"
#include "platform/desktop.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"
#include "setup.hpp"
#include "shared_state.hpp"
#include "shell_app.hpp"

namespace tessmar {

class MainWindow;

struct ProgramParts {
  platform::Desktop& desktop;
  ShellApp& app;
  infra::config_store::ConfigStore& store;
  components::LaunchAtLogin& launch_at_login;
  components::DeepLinks& deep_links;
  platform::shortcuts::GlobalShortcuts& shortcuts;
  MainWindow* window;  // null: there is no window "main"
  SharedState& shared;  // where the MCP reconcile finds the engine handle
};

SetupSeams program_seams(ProgramParts parts);

// What the settings page's host works with. It is called once, on the main
// thread, right after window "main" was made and before the set-up step:
// the page loads at start and stays loaded.
struct SettingsPageParts {
  MainWindow& window;
  ShellApp& app;                         // app events (add_event_listener), exit, the store
  components::WebViewLog& log_output;    // attach the page to receive log records
  SharedState& shared;                   // the engine handle, once set-up registered it
  components::UpdaterComponent& updater;  // the updater's bridge commands
};

// The router's lookups of the engine handle and the MCP state that set-up
// registers in the shared state; both find nothing before set-up registered them.
ipc::InjectedState injected_state(SharedState& shared);

// Puts the settings page into window "main" (the web view host).
void host_settings_page(SettingsPageParts parts);

}  // namespace tessmar
