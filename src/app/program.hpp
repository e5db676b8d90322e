#pragma once
// The running primary instance: the components in their order, the desktop,
// the settings store, the application handle, window "main", the set-up step
// when the loop is ready, and the exit sequence.

#include <chrono>
#include <memory>

#include "app/app_exit.hpp"
#include "app/program_build.hpp"
#include "app/program_seams.hpp"
#include "app/second_launch.hpp"
#include "app/setup.hpp"
#include "app/shared_state.hpp"
#include "app/shell_app.hpp"
#include "components/analytics_component.hpp"
#include "components/deep_links.hpp"
#include "components/launch_at_login.hpp"
#include "components/log_outputs.hpp"
#include "components/opener.hpp"
#include "components/process_control.hpp"
#include "components/registry.hpp"
#include "components/settings_store.hpp"
#include "components/single_instance.hpp"
#include "components/updater_component.hpp"
#include "infra/config_store/config_store.hpp"
#include "kitemetrics/plugin.hpp"
#include "platform/desktop.hpp"
#include "platform/glib_loop.hpp"
#include "shortcuts/shortcut_component.hpp"
#include "windows/feedback_window.hpp"
#include "windows/main_window.hpp"
#include "windows/settings_page.hpp"

namespace tessmar::app {

// Exit codes of the program.
inline constexpr int kExitSetupFailed = 101;
inline constexpr int kExitNoDesktop = 1;
inline constexpr int kExitDesktopLost = 1;

// When the settings page is built: the web engine starts loading this long
// after the main thread put the engine's first target on the screen (the
// overlay tasks of its first focus snapshot; their fade-in has run by then),
// or this long after set-up when no snapshot came,
// on a thread of its own ("tessmar-web-load"); the page is built on the main
// thread once the engine is loaded.
inline constexpr std::chrono::milliseconds kPageAfterFirstFocus{200};
inline constexpr std::chrono::milliseconds kPageAtTheLatest{2000};
// This long after the page was built (it has loaded by then) the heap memory
// that start-up freed goes back to the system, once.
inline constexpr std::chrono::milliseconds kReturnMemoryAfterPage{10000};

// A failed set-up step: the line "Failed to setup app: {error}" in the log and
// on standard error; answers the exit code.
int report_setup_failure(std::string_view error);

class Program {
 public:
  Program(ProgramBuild build, platform::GLibLoop& loop, components::Launch launch, components::Claim claim,
          SharedState& shared, SecondLaunchHandler& second_launch);

  // Runs until the exit sequence ends the process; answers only when the
  // desktop cannot be opened.
  int run();

 private:
  void register_components(components::Claim claim);
  void on_loop_ready();
  // Loads the web engine on a thread of its own, then hosts the page (once).
  void prepare_page();
  // Puts the settings page into window "main" (once).
  void host_page();
  // The key grabs of the X server as the global-shortcut backend.
  void open_key_grabs();
  [[noreturn]] void fail_setup(const std::string& error);

  ProgramBuild build_;
  platform::GLibLoop& loop_;
  components::Launch launch_;
  SharedState& shared_;
  SecondLaunchHandler& second_launch_;

  components::Registry components_;
  components::DeepLinks* deep_links_ = nullptr;
  components::LogOutputs* logging_ = nullptr;
  components::ProcessControl* process_ = nullptr;
  components::SettingsStores* stores_ = nullptr;
  components::LaunchAtLogin* launch_at_login_ = nullptr;
  shortcuts::GlobalShortcutComponent* shortcuts_ = nullptr;
  components::UpdaterComponent* updater_ = nullptr;
  components::AnalyticsComponent* analytics_ = nullptr;
  std::unique_ptr<kitemetrics::Plugin> analytics_plugin_;

  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<infra::config_store::ConfigStore> store_;
  std::unique_ptr<AppExit> exit_;
  std::unique_ptr<ShellApp> app_;
  std::unique_ptr<windows::MainWindow> window_;
  TrayRefresh tray_refresh_;
  bool page_prepared_ = false;  // the engine's loading has begun (main thread)
  std::unique_ptr<windows::SettingsPage> page_;  // after the window: goes before it
  std::unique_ptr<windows::FeedbackWindows> feedback_windows_;  // where the plug-in opens its feedback window
  SetupSeams seams_;
};

}  // namespace tessmar::app
