/*
 * Runs start-up as a chain of small steps that pass their results along in one SetupRun on the
 * stack of run_setup. Seams are optional: apart from start_engine, an unset one is skipped or
 * replaced by a default. The settings and the engine handle are filled in by early steps and
 * dereferenced unchecked by later ones, so the order of calls must hold. Only the engine and tray
 * steps can end the run early; other reported failures are logged.
 */
#include "app/setup.hpp"

#include <utility>

#include "log/log.hpp"

namespace tessmar::app {
namespace {

// What the steps hand on to each other.
struct SetupRun {
  const SetupSeams& seams;
  SharedState& shared;
  const LaunchWords& launch;
  // Empty until load_settings fills it; the steps from apply_autostart to register_hotkeys
  // dereference it without a check.
  std::optional<core::config::AppConfig> config;
  std::optional<EngineHandle> handle;
  TrayItemsRef tray_items;
  McpStateRef mcp_state;
};

template <class F, class... A>
void call(const F& seam, A&&... args) {
  // Calling an empty std::function throws std::bad_function_call, so an unset seam is passed over
  // here.
  if (seam) seam(std::forward<A>(args)...);
}

// Steps 1 to 7.
void prepare_diagnostics(SetupRun& run) {
  const auto& s = run.seams;
  // log_dir needs its own test because arguments are evaluated before call() looks at the seam it
  // was given.
  if (s.log_dir) call(s.install_panic_hook, s.log_dir());
  call(s.clean_updater_files);
  call(s.clean_system_temp_dir);
  call(s.clean_app_data_temp_dir);
  call(s.start_temp_cleanup);
  if (s.log_dir) call(s.clean_log_dir, s.log_dir());
  call(s.start_log_retention);
}

// Step 8.
void become_accessory(SetupRun& run) { call(run.seams.set_activation_policy, platform::ActivationPolicy::Accessory); }

// Step 9.
void load_settings(SetupRun& run) {
  run.config = run.seams.load_config ? run.seams.load_config() : core::config::AppConfig{};
}

// Step 10.
void apply_autostart(SetupRun& run) {
  if (!run.seams.set_autostart) return;
  auto applied = run.seams.set_autostart(run.config->general.autostart);
  if (!applied) log::warn(kSetupTarget, "autostart apply failed: {}", applied.error());
}

// Step 11.
Result<void> start_engine(SetupRun& run) {
  // A missing engine seam counts as a failure, since the later steps dereference run.handle.
  if (!run.seams.start_engine) return fail("no engine");
  auto handle = run.seams.start_engine(*run.config);
  if (!handle) return fail(handle.error());
  run.handle = std::move(*handle);
  return {};
}

// Step 12.
void install_close_handler(SetupRun& run) { call(run.seams.install_main_close_handler); }

// Steps 13 and 14.
Result<void> build_tray(SetupRun& run) {
  if (run.seams.build_tray) {
    auto items = run.seams.build_tray(*run.handle, *run.config, run.handle->state().displays);
    if (!items) return fail(items.error());
    run.tray_items = std::move(*items);
  }
  // Without a build_tray seam the pointer registered here is still null.
  run.shared.manage<tray::SharedTrayItems>(run.tray_items);
  return {};
}

// Step 15.
void register_hotkeys(SetupRun& run) { call(run.seams.register_hotkeys, *run.handle, *run.config); }

// Step 16.
void start_tray_poller(SetupRun& run) {
  if (run.seams.start_tray_poller) run.seams.start_tray_poller(*run.handle, run.handle->state(), run.tray_items);
}

// Step 17.
void share_engine_handle(SetupRun& run) { run.shared.manage(std::make_shared<EngineHandle>(*run.handle)); }

// Step 18.
void listen_deep_links(SetupRun& run) {
  if (!run.seams.listen_deep_links) return;
  // The listener owns copies of the handle and the handler, because it can be called after
  // run_setup has returned and SetupRun is gone.
  run.seams.listen_deep_links([handle = *run.handle, on_url = run.seams.handle_deep_link](std::string_view payload) {
    if (on_url) on_url(handle, payload);
  });
}

// Step 19.
void carry_out_first_words(SetupRun& run) { call(run.seams.carry_out_words, *run.handle, run.launch); }

// Step 20.
void start_ticks(SetupRun& run) { call(run.seams.start_tick_thread, *run.handle); }

// Steps 21 and 22.
void reconcile_mcp(SetupRun& run) {
  if (run.seams.make_mcp_state) run.mcp_state = run.seams.make_mcp_state();
  if (run.seams.reconcile_mcp) {
    auto reconciled = run.seams.reconcile_mcp(run.mcp_state);
    if (!reconciled) log::error(kSetupTarget, "failed to reconcile mcp server on startup: {}", reconciled.error());
  }
  // Reached after a failed reconcile too, so the state is registered either way.
  run.shared.manage<infra::mcp::McpState>(run.mcp_state);
}

// Step 23.
void track_start(SetupRun& run) { call(run.seams.track, "app_started", std::nullopt); }

// Step 24.
void drop_copies(SetupRun& run) {
  run.config.reset();
  run.handle.reset();
}

}  // namespace

Result<void> run_setup(const SetupSeams& seams, SharedState& shared, const LaunchWords& launch) {
  SetupRun run{seams, shared, launch, std::nullopt, std::nullopt, nullptr, nullptr};
  prepare_diagnostics(run);
  become_accessory(run);
  load_settings(run);
  apply_autostart(run);
  // An early return undoes nothing: the clean-ups and threads of the earlier steps stay as they
  // are.
  if (auto started = start_engine(run); !started) return started;
  install_close_handler(run);
  if (auto built = build_tray(run); !built) return built;
  register_hotkeys(run);
  start_tray_poller(run);
  // Until this step SecondLaunchHandler finds no handle and drops the words it gets.
  share_engine_handle(run);
  listen_deep_links(run);
  carry_out_first_words(run);
  start_ticks(run);
  reconcile_mcp(run);
  track_start(run);
  drop_copies(run);
  return {};
}

}  // namespace tessmar::app
