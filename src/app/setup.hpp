#pragma once
// The set-up step: all of the program's start-up work in one fixed order,
// once, on the main thread, after the components exist and window "main"
// was created (hidden). Each step calls one seam of `SetupSeams`; the program
// fills them in `program_seams` (program_seams.cpp), tests with fakes.
//
// step  what happens                                    seam                           filled by
//   1   log folder (made when missing), panic hook      log_dir, install_panic_hook    maintenance
//   2   updater leftovers removed                       clean_updater_files            maintenance
//   3   system temporary folder cleaned                 clean_system_temp_dir          maintenance
//   4   app-data temporary folder cleaned               clean_app_data_temp_dir        maintenance
//   5   temporary-file clean-up thread                  start_temp_cleanup             maintenance
//   6   log folder again, stale log files deleted       log_dir, clean_log_dir         maintenance
//   7   log-retention thread                            start_log_retention            maintenance
//   8   accessory activation policy                     set_activation_policy          shell (window "main")
//   9   settings loaded                                 load_config                    shell (settings store)
//  10   launch at login applied; failure: the warning   set_autostart                  shell (launch at login)
//       "autostart apply failed: {e}", go on
//  11   engine started, handle kept                     start_engine                   shell (platform start)
//  12   close handler of window "main"                  install_main_close_handler     shell (window "main")
//  13   tray built from the engine state's displays;    build_tray                     tray
//       failure ends the set-up step with its error
//  14   tray items registered as shared state           (SharedState)                  here
//  15   global shortcuts registered                     register_hotkeys               shortcuts
//  16   engine state read again, tray poller started    start_tray_poller              tray
//  17   engine handle registered as shared state        (SharedState)                  here
//  18   deep-link listener installed                    listen_deep_links with         shell (deep link) /
//                                                       handle_deep_link               automation
//  19   the first launch's own words carried out        carry_out_words                automation
//  20   tick thread                                     start_tick_thread              shell
//  21   MCP state created empty and reconciled;         make_mcp_state, reconcile_mcp  mcp
//       failure: the error "failed to reconcile mcp
//       server on startup: {e}", go on
//  22   MCP state registered as shared state            (SharedState)                  here
//  23   "app_started" tracked                           track                          analytics
//  24   the step's copies of settings and handle dropped
//
// The second-launch handler (single-instance component) uses `carry_out_words`
// too, once the engine handle of step 17 is registered; see second_launch.hpp.
// Outside the set-up step: the global-shortcut and analytics components take
// their places in Program::register_components (program.cpp), and the
// settings page goes into window "main" in host_settings_page
// (program_seams.cpp).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shared_state.hpp"
#include "core/config/app_config.hpp"
#include "core/displays/displays.hpp"
#include "core/engine/engine_state.hpp"
#include "log/targets.hpp"
#include "platform/app_handle.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "result.hpp"

// Defined by the tray: its item handles behind a read-write lock.
namespace tessmar::tray {
struct SharedTrayItems;
}
// Defined by the MCP server: a mutex around the running server's handle.
namespace tessmar::infra::mcp {
struct McpState;
}

namespace tessmar::app {

inline constexpr std::string_view kSetupTarget = log::targets::kLib;

using EngineHandle = platform::engine_channel::EngineHandle;
using TrayItemsRef = std::shared_ptr<tray::SharedTrayItems>;
using McpStateRef = std::shared_ptr<infra::mcp::McpState>;

// Words of a launch (without the program path) and its working folder.
struct LaunchWords {
  std::vector<std::string> words;
  std::filesystem::path working_dir;
};

struct SetupSeams {
  // Steps 1 to 7: diagnostics and clean-ups. None reports a failure here.
  std::function<std::filesystem::path()> log_dir;
  std::function<void(const std::filesystem::path& log_dir)> install_panic_hook;
  std::function<void()> clean_updater_files;
  std::function<void()> clean_system_temp_dir;
  std::function<void()> clean_app_data_temp_dir;
  std::function<void()> start_temp_cleanup;
  std::function<void(const std::filesystem::path& log_dir)> clean_log_dir;
  std::function<void()> start_log_retention;

  // Step 8; a failure is ignored.
  std::function<void(platform::ActivationPolicy)> set_activation_policy;
  // Step 9; never fails.
  std::function<core::config::AppConfig()> load_config;
  // Step 10: enable (true) or disable launch at login.
  std::function<Result<void>(bool enabled)> set_autostart;
  // Step 11: takes a copy of the settings.
  std::function<Result<EngineHandle>(core::config::AppConfig)> start_engine;
  // Step 12: installs the close handler when window "main" exists.
  std::function<void()> install_main_close_handler;

  // Step 13: the shared tray items, or the error that ends start-up.
  std::function<Result<TrayItemsRef>(const EngineHandle&, const core::config::AppConfig&,
                                     const std::vector<core::displays::DisplayInfo>&)>
      build_tray;
  // Step 15.
  std::function<void(const EngineHandle&, const core::config::AppConfig&)> register_hotkeys;
  // Step 16: the state just read (the first tray signature is made from it).
  std::function<void(const EngineHandle&, const core::engine::EngineState&, TrayItemsRef)> start_tray_poller;

  // Step 18: the deep-link component calls `listener` with each
  // "deep-link://new-url" payload (JSON text of an array of URL strings);
  // `handle_deep_link` is what the listener does with it.
  std::function<void(std::function<void(std::string_view payload_json)> listener)> listen_deep_links;
  std::function<void(const EngineHandle&, std::string_view payload_json)> handle_deep_link;
  // Step 19 and the second-launch handler: parse words, send their actions.
  std::function<void(const EngineHandle&, const LaunchWords&)> carry_out_words;

  // Step 20.
  std::function<void(EngineHandle)> start_tick_thread;

  // Step 21: the empty MCP state, and bringing the server in line with the settings.
  std::function<McpStateRef()> make_mcp_state;
  std::function<Result<void>(const McpStateRef&)> reconcile_mcp;

  // Step 23: queues an analytics event.
  std::function<void(std::string_view name, std::optional<nlohmann::json> properties)> track;
};

// Runs steps 1 to 24 with `launch` as the first launch's words. Fails only
// when the engine cannot start (step 11) or the tray cannot be built (step
// 13); nothing of the later steps happens then.
Result<void> run_setup(const SetupSeams& seams, SharedState& shared, const LaunchWords& launch);

}  // namespace tessmar::app
