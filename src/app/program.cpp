#include "app/program.hpp"
#include "log/targets.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <system_error>

#include <fmt/ranges.h>

#include "app/analytics.hpp"
#include "app/program_seams.hpp"
#include "app_icon/app_icon.hpp"
#include "components/desktop_entry.hpp"
#include "components/updater_component.hpp"
#include "components/url_handler.hpp"
#include "infra/system/free_memory.hpp"
#include "log/log.hpp"
#include "threads/named_thread.hpp"
#include "windows/webhost/web_engine.hpp"
#if TESSMAR_HAVE_X11
#include "platform/x11/desktop.hpp"
#include "platform/x11/key_grabs.hpp"
#endif

namespace tessmar::app {
namespace {

// `on_lost` runs when the desktop's server goes away for good.
Result<std::unique_ptr<platform::Desktop>> open_desktop(platform::GLibLoop& loop, std::function<void()> on_lost) {
#if TESSMAR_HAVE_X11
  auto desktop = platform::x11::X11Desktop::create(loop);
  if (!desktop) return fail(desktop.error());
  (*desktop)->set_server_lost_handler(std::move(on_lost));
  return std::unique_ptr<platform::Desktop>(std::move(*desktop));
#else
  (void)loop;
  (void)on_lost;
  return fail("this build has no desktop backend (the X11 libraries were not found)");
#endif
}

}  // namespace

Program::Program(ProgramBuild build, platform::GLibLoop& loop, components::Launch launch, components::Claim claim,
                 SharedState& shared, SecondLaunchHandler& second_launch)
    : build_(std::move(build)),
      loop_(loop),
      launch_(std::move(launch)),
      shared_(shared),
      second_launch_(second_launch) {
  register_components(std::move(claim));
}

// The components in their order: single instance, deep link, logging, opener,
// process, settings store, global shortcut, launch at login, updater, dialog,
// notification, analytics.
void Program::register_components(components::Claim claim) {
  components_.add(std::move(claim.component));
  deep_links_ = &components_.add(std::make_unique<components::DeepLinks>());
  logging_ = &components_.add(std::make_unique<components::LogOutputs>());
  const std::string log_problem = logging_->install();
  log::info(log::targets::kLib, "tessmar {} starting", build_.version);
  if (!log_problem.empty()) log::warn(log::targets::kLib, "{}", log_problem);
  if (!claim.note.empty()) log::info(log::targets::kLib, "{}", claim.note);

  components_.add(std::make_unique<components::DesktopOpener>());
  process_ = &components_.add(std::make_unique<components::ProcessControl>(launch_.args, [this](int code) {
    if (exit_) exit_->request(code);
  }));
  stores_ = &components_.add(std::make_unique<components::SettingsStores>());
  // Its key grabs open with the desktop (run).
  shortcuts_ = &components_.add(std::make_unique<shortcuts::GlobalShortcutComponent>());
  launch_at_login_ = &components_.add(components::AutostartEntry::for_program());
  // Its events reach the page through the application handle, which exists
  // before the page can send a command.
  updater_ = &components_.add(
      std::make_unique<components::UpdaterComponent>(components::UpdaterComponent::for_program(build_.updater,
                                                                                               build_.version),
                                                     [this](std::string_view event, std::string_view payload) {
                                                       if (app_) app_->emit(event, payload);
                                                     }));
  components_.add(std::make_unique<components::PlaceholderComponent>("dialog"));
  components_.add(std::make_unique<components::PlaceholderComponent>("notification"));
  // The analytics plug-in, last: its client and periodic upload exist before
  // the first event; its exit hook sends the queue (at most 3 s).
  analytics_plugin_ = std::make_unique<kitemetrics::Plugin>(analytics_plugin_from_build());
  if (auto ready = analytics_plugin_->setup(build_.version); !ready)
    end_process_now(report_setup_failure(ready.error()));
  analytics_ = &components_.add(
      std::make_unique<components::AnalyticsComponent>(analytics_tracker(*analytics_plugin_,
                                                                         [this] { return store_.get(); }),
                                                       [this] { analytics_plugin_->on_exit(); }));
  log::debug(log::targets::kLib, "components: {}", fmt::join(components_.names(), ", "));

  // The first launch's URLs wait for the set-up step's listener.
  deep_links_->deliver(components::DeepLinks::urls_in(launch_words({launch_.args, {}}).words));
  // The icon the desktop entries name, in the user's icon theme.
  if (auto icon = app_icon::install_app_icon(infra::paths::process_env()); !icon)
    log::warn(log::targets::kLib, "cannot install the application icon: {}", icon.error());
  if (auto exe = components::current_executable(); exe) {
    if (auto registered = components::register_url_handler(*exe, infra::paths::process_env()); !registered)
      log::warn(log::targets::kLib, "cannot register the tessmar URL handler: {}", registered.error());
  }
}

int Program::run() {
  // Without the X server nothing can be dimmed: the program ends.
  auto desktop = open_desktop(loop_, [this] {
    if (app_) app_->exit(kExitDesktopLost);
  });
  if (!desktop) {
    log::error(log::targets::kLib, "cannot start: {}", desktop.error());
    std::fprintf(stderr, "tessmar: %s (tessmar needs an X11 display)\n", desktop.error().c_str());
    return kExitNoDesktop;
  }
  desktop_ = std::move(*desktop);
  open_key_grabs();
  store_.reset(new infra::config_store::ConfigStore(
      infra::config_store::ConfigStore::in_app_data(infra::paths::process_env(), stores_->registry())));
  exit_ = std::make_unique<AppExit>(analytics_->tracker(), [](int code) {
    std::fflush(nullptr);
    end_process_now(code);
  });
  exit_->add_exit_hook("components", [this] { components_.run_exit_hooks(); });
  app_ = std::make_unique<ShellApp>(loop_, *store_, analytics_->tracker(), [this](int code) { exit_->request(code); });

  auto on_signal = +[](gpointer data) -> gboolean {
    static_cast<ShellApp*>(data)->exit(0);
    return G_SOURCE_CONTINUE;
  };
  g_unix_signal_add(SIGINT, on_signal, app_.get());
  g_unix_signal_add(SIGTERM, on_signal, app_.get());

  loop_.post([this] { on_loop_ready(); });
  loop_.run();
  end_process_now(0);
}

void Program::open_key_grabs() {
#if TESSMAR_HAVE_X11
  auto grabs = platform::x11::X11KeyGrabs::open({}, platform::x11::glib_fd_watcher(loop_));
  if (grabs)
    shortcuts_->set_backend(std::move(*grabs));
  else
    log::warn(log::targets::kLib, "no global shortcuts: {}", grabs.error());
#endif
}

void Program::on_loop_ready() {
  window_ = std::make_unique<windows::MainWindow>();
  app_->attach_main_window(window_.get());
  feedback_windows_ = std::make_unique<windows::FeedbackWindows>(loop_, *analytics_plugin_);
  analytics_plugin_->attach_windows(feedback_windows_.get());
  // The engine dims first: the web engine loads once its first target is on
  // the screen (its fade-in done), or a while after set-up without one. The
  // delay counts from when the main thread has run the overlay tasks the
  // engine posted before this: loading the engine's libraries competes with
  // them for the processor and the address space.
  auto host_page_after_first_frame = [this] {
    loop_.post([this] { loop_.post_after(kPageAfterFirstFocus, [this] { prepare_page(); }); });
  };
  seams_ =
      program_seams(ProgramParts{*desktop_, *app_, *store_, *launch_at_login_, *deep_links_, *shortcuts_, window_.get(),
                                 shared_, tray_refresh_, loop_, build_.version, host_page_after_first_frame});
  second_launch_.connect(deep_links_, seams_.carry_out_words);
  Result<void> done;
  try {
    done = run_setup(seams_, shared_, launch_words(launch_));
  } catch (const std::exception& e) {
    done = fail(e.what());
  } catch (...) {
    done = fail("unknown exception");
  }
  if (!done) fail_setup(done.error());
  loop_.post_after(kPageAtTheLatest, [this] { prepare_page(); });
  log::info(log::targets::kLib, "tessmar is dimming; quit from the tray, with Ctrl+C, or with SIGTERM");
}

void Program::prepare_page() {
  if (page_ || page_prepared_) return;
  page_prepared_ = true;
  // Loading the engine takes a few hundred milliseconds: the main thread
  // goes on following the focus meanwhile.
  try {
    threads::start_named("tessmar-web-load", [this] {
      (void)windows::webhost::load_web_engine();  // the host logs a failure
      (void)loop_.post([this] { host_page(); });
    }).detach();
  } catch (const std::system_error& e) {
    log::warn(log::targets::kLib, "no thread to load the web engine on: {}", e.what());
    host_page();
  }
}

void Program::host_page() {
  if (page_) return;
  loop_.post_after(kReturnMemoryAfterPage, [] { infra::system::return_free_memory(); });
  page_ = host_settings_page(SettingsPageParts{*window_, *app_, logging_->web_view(), shared_, loop_, *desktop_,
                                               *updater_, *shortcuts_, *launch_at_login_, tray_refresh_,
                                               [this] { process_->restart(); }, *analytics_plugin_, *store_,
                                               build_.version, build_.updater.download_page});
}

void Program::fail_setup(const std::string& error) { end_process_now(report_setup_failure(error)); }

int report_setup_failure(std::string_view error) {
  log::error(log::targets::kLib, "Failed to setup app: {}", error);
  std::fprintf(stderr, "Failed to setup app: %.*s\n", static_cast<int>(error.size()), error.data());
  std::fflush(stderr);
  return kExitSetupFailed;
}

}  // namespace tessmar::app
