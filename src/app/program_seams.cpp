/*
 * Turns references to the program's parts into closures for later use: the set-up seams, the
 * lookups of state that set-up registers, and the services and commands the settings page is built
 * with. Making a closure does none of its work; that happens when it is called. The seams that
 * build the tray and start its poller share one tray object, while the page's side finds the
 * engine handle in the shared state at the time of each call. Many captures are references, so the
 * parts must outlive the seams and the page.
 */
#include "app/program_seams.hpp"
#include "app/analytics.hpp"

#include "app/tick_thread.hpp"
#include "app/tray_steps.hpp"
#include "automation/apply_cli_actions.hpp"
#include "components/opener.hpp"
#include "infra/log_retention/log_retention.hpp"
#include "infra/mcp/lifecycle.hpp"
#include "infra/panic/crash_hook.hpp"
#include "infra/paths/paths.hpp"
#include "infra/temp_cleanup/temp_cleanup.hpp"
#include "infra/updater_clean/updater_clean.hpp"
#include "ipc/diagnostics_service.hpp"
#include "ipc/locale_service.hpp"
#include "ipc/mcp_port.hpp"
#include "log/log.hpp"
#include "platform/overlay/desktop_overlay_driver.hpp"
#include "platform/start/platform_start.hpp"
#include "shortcuts/register_hotkeys.hpp"
#include "windows/host_commands.hpp"
#include "windows/main_window.hpp"
#include "windows/settings_page.hpp"

namespace tessmar::app {

std::function<std::filesystem::path()> log_folder_seam(std::function<std::filesystem::path()> locate) {
  // The flag sits behind a shared_ptr because a std::function may be copied: copies then share one
  // flag, and a failure seen through one copy is not warned of again through another. It also lets
  // this non-mutable lambda change the flag.
  return [locate = std::move(locate), warned = std::make_shared<bool>(false)] {
    auto dir = locate();
    std::error_code ec;
    // The error_code overload reports a failure in `ec` instead of throwing, so a folder that
    // cannot be made does not stop set-up here. A folder that already exists is no error.
    std::filesystem::create_directories(dir, ec);
    // With a regular file in the path, the first call fails and warns, and the second fails with
    // `*warned` already true and stays quiet. The flag is not cleared by a later success.
    if (ec && !*warned) {
      *warned = true;
      log::warn(log::targets::kLib, "cannot make the log folder {}: {}", dir.string(), ec.message());
    }
    // The path is returned even when making it failed, so callers must not take the answer as
    // proof that the folder exists.
    return dir;
  };
}

// `parts` is a local copy, but its reference members name the program's own objects. A capture
// such as `&store = parts.store` therefore binds to the store itself and stays valid after this
// function returns. Capturing `&parts` would dangle; plain values such as the version, the window
// pointer and the callback are copied into the closures instead.
SetupSeams program_seams(ProgramParts parts) {
  SetupSeams s;
  ShellApp& app = parts.app;

  // Steps 1 to 7: the crash log and the clean-ups (maintenance).
  // The log folder exists from here on, so a log export always has one to pack.
  s.log_dir = log_folder_seam([] { return infra::paths::log_dir(); });
  // This seam and `clean_log_dir` work on the folder their caller passes in; the other clean-ups
  // take no argument.
  s.install_panic_hook = [](const std::filesystem::path& dir) { infra::panic::setup_panic_hook(dir); };
  s.clean_updater_files = [] { infra::updater_clean::clean_updater_files(); };
  s.clean_system_temp_dir = [] { infra::temp_cleanup::cleanup_system_temp_dir(); };
  s.clean_app_data_temp_dir = [] { infra::temp_cleanup::cleanup_app_data_tmp_dir(); };
  s.start_temp_cleanup = [] { infra::temp_cleanup::spawn_periodic_cleanup(); };
  s.clean_log_dir = [](const std::filesystem::path& dir) { infra::log_retention::cleanup_dir(dir); };
  s.start_log_retention = [] { infra::log_retention::spawn_periodic_cleanup(); };

  // Step 8.
  s.set_activation_policy = [&app](platform::ActivationPolicy p) { app.set_activation_policy(p); };

  // Step 9.
  s.load_config = [&store = parts.store] { return store.load_config(); };

  // Step 10.
  s.set_autostart = [&autostart = parts.launch_at_login](bool on) { return autostart.apply(on); };

  // Step 11.
  s.start_engine = [&desktop = parts.desktop, &app,
                    after_first_focus = parts.after_first_focus](core::config::AppConfig cfg) -> Result<EngineHandle> {
    // The driver is passed as a factory, so it is made when the engine start asks for it and not
    // here. `cfg` is the seam's own copy and can be moved on, while `after_first_focus` is copied
    // out of the closure, which keeps its own.
    platform::start::StartOptions options;
    options.make_driver = [&desktop] { return std::make_unique<platform::overlay::DesktopOverlayDriver>(desktop); };
    options.after_first_focus = after_first_focus;
    auto started = platform::start::start(desktop, app, std::move(cfg), std::move(options));
    // A failed start hands its error on to the set-up step unchanged; on success only the handle
    // leaves this function.
    if (!started) return fail(started.error());
    return started->handle;
  };

  // Step 12.
  s.install_main_close_handler = [window = parts.window, &app] {
    // Without a window there is no close to handle, so the step does nothing and set-up goes on.
    if (window == nullptr) return;
    window->install_close_handler([&app] { app.set_activation_policy(platform::ActivationPolicy::Accessory); });
  };

  // Step 13: the tray (tray::build); it fills parts.tray_refresh for the page's edits.
  auto tray = std::make_shared<TraySteps>(app, parts.loop, parts.tray_refresh, parts.version);
  // This closure and the poller's each hold a share of the same TraySteps, so it lives until the
  // last of them is gone, and `start_poller` works on the very object `build` ran on.
  s.build_tray = [tray](const EngineHandle& handle, const core::config::AppConfig& config,
                        const std::vector<core::displays::DisplayInfo>& displays) {
    return tray->build(handle, config, displays);
  };

  // Step 15: the global shortcuts (register_hotkeys).
  s.register_hotkeys = [&keys = parts.shortcuts](const EngineHandle& handle, const core::config::AppConfig& config) {
    shortcuts::register_hotkeys(keys, handle, config);
  };

  // Step 16: the tray poller.
  s.start_tray_poller = [tray](const EngineHandle& handle, const core::engine::EngineState& state, TrayItemsRef items) {
    tray->start_poller(handle, state, std::move(items));
  };

  // Step 18: deep links (the handler: automation).
  s.listen_deep_links = [&links = parts.deep_links](const std::function<void(std::string_view)>& listener) {
    links.listen(listener);
  };
  s.handle_deep_link = [](const EngineHandle& handle, std::string_view payload) {
    automation::handle_deep_link(handle, payload);
  };

  // Step 19 and second launches: command-line words (automation).
  s.carry_out_words = [](const EngineHandle& handle, const LaunchWords& launch) {
    automation::carry_out_words(handle, launch.words);
  };

  // Step 20.
  s.start_tick_thread = [](EngineHandle handle) { start_tick_thread(std::move(handle)); };

  // Step 21: the MCP server, with the engine handle registered at step 17.
  s.make_mcp_state = [] { return std::make_shared<infra::mcp::McpState>(); };
  // The handle is looked up at each call, not captured, because it does not exist yet when the
  // seams are made. Called before step 17 registered it, the seam answers an error instead of
  // dereferencing null.
  s.reconcile_mcp = [&shared = parts.shared, version = parts.version](const McpStateRef& state) -> Result<void> {
    auto handle = shared.get<EngineHandle>();
    if (!handle) return fail("read config failed: engine stopped");
    return infra::mcp::reconcile(ipc::mcp_context(*handle, version), *state);
  };

  // Step 23.
  s.track = [&app](std::string_view name, std::optional<nlohmann::json> properties) {
    app.tracker().track(name, std::move(properties));
  };
  return s;
}

// Both lookups ask `shared` anew each time, so the answer may be made before set-up has registered
// anything and still finds the objects later. `shared` is held by reference and must outlive the
// result.
ipc::InjectedState injected_state(SharedState& shared, std::string version) {
  ipc::InjectedState injected;
  injected.engine_handle = [&shared]() -> std::optional<EngineHandle> {
    if (auto handle = shared.get<EngineHandle>()) return *handle;
    return std::nullopt;
  };
  injected.mcp_state = [&shared, version = std::move(version)]() -> std::shared_ptr<ipc::McpCommands> {
    auto state = shared.get<infra::mcp::McpState>();
    if (!state) return nullptr;
    // Each call makes a new command object around the one registered state. The version is copied,
    // not moved, since the closure needs it again for the next call.
    return std::make_shared<ipc::McpStateCommands>(std::move(state), version);
  };
  return injected;
}

namespace {

// The router's services; each member is filled by the part of the program
// that provides it (left empty, its commands answer that they are not available).
ipc::CommandServices command_services(const SettingsPageParts& parts) {
  ipc::CommandServices services;
  // "normalize_locale", "detect_system_language".
  services.locale = ipc::make_locale_service();
  // "write_frontend_error_command", "get_path_info", "export_logs_command".
  services.diagnostics = ipc::make_diagnostics_service();
  // "get_analytics_enabled", "set_analytics_enabled".
  services.analytics = std::make_shared<StoreAnalyticsFlag>([&store = parts.store] { return &store; });
  return services;
}

// What a settings edit from the page is followed by (main thread).
ipc::ShellServices shell_services(const SettingsPageParts& parts) {
  // `parts` is only borrowed during this call, so the closures bind to the objects its members
  // refer to and never to `parts` itself.
  ipc::ShellServices services;
  // The global shortcuts: all of them again for the saved settings.
  services.unregister_all_shortcuts = [&keys = parts.shortcuts]() -> Result<void> {
    keys.unregister_all();
    return {};
  };
  services.register_shortcuts = [&keys = parts.shortcuts, &shared = parts.shared](const core::config::AppConfig& c) {
    // Without a registered engine handle nothing is registered, and no error is reported.
    if (auto handle = shared.get<EngineHandle>()) shortcuts::register_hotkeys(keys, *handle, c);
  };
  // Launch at login.
  services.apply_autostart = [&autostart = parts.launch_at_login](bool on) { return autostart.apply(on); };
  // The tray: its menu's language, a rebuild, the display check marks.
  services.tray_language = [&tray = parts.tray] { return tray.language ? tray.language() : std::nullopt; };
  // The tray's members are tested when called, not here: the tray may fill them after this closure
  // is made, and the reference to `tray` lets the closure see that. With no rebuild set, the
  // answer is success, so an edit does not fail for want of a tray.
  services.rebuild_tray = [&tray = parts.tray](const std::string& language) -> Result<void> {
    return tray.rebuild ? tray.rebuild(language) : Result<void>{};
  };
  services.set_display_checks = [&tray = parts.tray](const core::config::AppConfig& c) {
    if (tray.set_display_checks) tray.set_display_checks(c);
  };
  return services;
}

// The updater's bridge commands, answered on the updater's thread.
windows::HostCommands updater_commands(components::UpdaterComponent& updater) {
  windows::HostCommands commands;
  commands.handles = [](std::string_view cmd) { return components::UpdaterComponent::handles(cmd); };
  // The command's JSON arguments are ignored; the updater gets the name alone. `answer` moves into
  // the completion callback because the result may arrive after this function has returned.
  commands.run = [&updater](std::string_view cmd, const core::json::Json&, ipc::AnswerFn answer) {
    updater.invoke(cmd, [answer = std::move(answer)](Result<std::string> done) mutable {
      // Either branch answers, so a failed command reaches the page as an error instead of leaving
      // it waiting.
      if (done)
        answer(ipc::JsonValue{std::move(*done)});
      else
        answer(std::unexpected(std::move(done.error())));
    });
  };
  return commands;
}

}  // namespace

// The router and the host parts are filled completely before they are moved into the page at the
// end; a member set after its move would be lost. `parts` itself ends with this call, so whatever
// the page keeps is copied, moved or bound to the program's own objects.
std::unique_ptr<windows::SettingsPage> host_settings_page(SettingsPageParts parts) {
  ipc::RouterOptions router;
  router.injected = injected_state(parts.shared, parts.version);
  router.post_edit.services = shell_services(parts);
  router.post_edit.loop = &parts.loop;
  router.desktop = ipc::desktop_access(parts.desktop);
  router.services = command_services(parts);
  windows::HostCommandParts host;
  host.window = parts.window.widget();
  host.open_uri = [](std::string_view uri) { return components::DesktopOpener().open(uri); };
  host.restart = parts.restart;
  host.download_page = parts.download_page;
  host.emit = [&app = parts.app](std::string_view event, std::string_view payload) { app.emit(event, payload); };
  std::vector<windows::HostCommands> host_commands;
  host_commands.push_back(analytics_commands(parts.analytics));
  host_commands.push_back(updater_commands(parts.updater));
  host_commands.push_back(windows::host_commands(std::move(host)));
  // The page gets a function for adding its listener, so it decides itself when to subscribe to
  // app events.
  auto listen = [&app = parts.app](windows::AppEventListener listener) { app.add_event_listener(std::move(listener)); };
  return std::make_unique<windows::SettingsPage>(
      windows::SettingsPage::Parts{parts.window, parts.app, std::move(listen), parts.log_output, parts.loop,
                                   std::move(router), std::move(host_commands)});
}

}  // namespace tessmar::app
