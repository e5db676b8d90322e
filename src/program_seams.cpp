/*
 * Binds the set-up steps to the objects the program has already made. Set-up gets a struct of
 * callables and reaches the desktop, app, store and other parts only through them, so it needs to
 * know none of their types' wiring. The callables keep references, not copies, so those objects
 * must outlive the returned struct.
 */
#include "program_seams.hpp"

#include "infra/paths/paths.hpp"
#include "log/log.hpp"
#include "main_window.hpp"
#include "platform/overlay/desktop_overlay_driver.hpp"
#include "platform/start/platform_start.hpp"
#include "settings_page.hpp"
#include "tick_thread.hpp"

namespace tessmar {

SetupSeams program_seams(ProgramParts parts) {
  SetupSeams s;
  ShellApp& app = parts.app;

  // Steps 1 to 7: the crash log and the clean-ups (maintenance).
  s.log_dir = [] { return infra::paths::log_dir(); };
  // From here to start_log_retention the seams take their arguments and do nothing: no hook is
  // installed and no file is removed through them.
  s.install_panic_hook = [](const std::filesystem::path&) {};
  s.clean_updater_files = [] {};
  s.clean_system_temp_dir = [] {};
  s.clean_app_data_temp_dir = [] {};
  s.start_temp_cleanup = [] {};
  s.clean_log_dir = [](const std::filesystem::path&) {};
  s.start_log_retention = [] {};

  // Step 8.
  s.set_activation_policy = [&app](platform::ActivationPolicy p) { app.set_activation_policy(p); };

  // Step 9.
  s.load_config = [&store = parts.store] { return store.load_config(); };

  // Step 10.
  s.set_autostart = [&autostart = parts.launch_at_login](bool on) { return autostart.apply(on); };

  // Step 11.
  s.start_engine = [&desktop = parts.desktop, &app](core::config::AppConfig cfg) -> Result<EngineHandle> {
    // The driver is handed over as a factory, so it is made when the start code asks for it. The
    // factory refers to the desktop, which must still exist then.
    platform::start::StartOptions options;
    options.make_driver = [&desktop] { return std::make_unique<platform::overlay::DesktopOverlayDriver>(desktop); };
    auto started = platform::start::start(desktop, app, std::move(cfg), std::move(options));
    // Only the error's text is passed on, and on success only the handle; set-up sees nothing else
    // of the start result.
    if (!started) return fail(started.error());
    return started->handle;
  };

  // Step 12.
  s.install_main_close_handler = [window = parts.window, &app] {
    // With no window "main" there is nothing to close, so the step ends without installing
    // anything.
    if (window == nullptr) return;
    window->install_close_handler([&app] { app.set_activation_policy(platform::ActivationPolicy::Accessory); });
  };

  // Step 13: the tray (tray::build).
  s.build_tray = [](const EngineHandle&, const core::config::AppConfig&,
                    const std::vector<core::displays::DisplayInfo>&) -> Result<TrayItemsRef> { return nullptr; };

  // Step 15: the global shortcuts (register_hotkeys).
  s.register_hotkeys = [](const EngineHandle&, const core::config::AppConfig&) {};

  // Step 16: the tray poller.
  s.start_tray_poller = [](const EngineHandle&, const core::engine::EngineState&, TrayItemsRef) {};

  // Step 18: deep links (the handler: automation).
  s.listen_deep_links = [&links = parts.deep_links](std::function<void(std::string_view)> listener) {
    links.listen(std::move(listener));
  };
  // The link is dropped after a debug line, so set-up can already listen for links.
  s.handle_deep_link = [](const EngineHandle&, std::string_view payload) {
    log::debug(kSetupTarget, "deep link not carried out: {}", payload);
  };

  // Step 19 and second launches: command-line words (automation).
  s.carry_out_words = [](const EngineHandle&, const LaunchWords& launch) {
    // Logs the number of words, not the words themselves; a launch without words leaves no line.
    if (!launch.words.empty()) log::debug(kSetupTarget, "{} launch word(s) not carried out", launch.words.size());
  };

  // Step 20.
  s.start_tick_thread = [](EngineHandle handle) { start_tick_thread(std::move(handle)); };

  // Step 21: the MCP server (infra::mcp::reconcile).
  s.make_mcp_state = []() -> McpStateRef { return nullptr; };
  // Answers success without looking at the state, which is null here.
  s.reconcile_mcp = [](const McpStateRef&) -> Result<void> { return {}; };

  // Step 23.
  s.track = [&app](std::string_view name, std::optional<nlohmann::json> properties) {
    app.tracker().track(name, std::move(properties));
  };
  return s;
}

std::unique_ptr<SettingsPage> host_settings_page(SettingsPageParts parts) {
  return std::make_unique<SettingsPage>(
      SettingsPage::Parts{parts.window, parts.app, parts.log_output, parts.shared, parts.loop, parts.desktop});
}

}  // namespace tessmar
