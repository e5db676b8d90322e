/*
 * Brings the program up in order: log file, settings, X11 desktop, application object, platform
 * layer and tick thread, then runs the event loop until something quits it. The application's exit
 * callback, the lost-server handler and the signal callback all quit the same loop, and the first
 * two also set the exit code. A failed start returns 1 from run, while the end of the loop ends
 * the whole process.
 */
#include "lib.hpp"

#include <glib-unix.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "infra/config_store/config_store.hpp"
#include "infra/paths/paths.hpp"
#include "log/log.hpp"
#include "platform/glib_loop.hpp"
#include "platform/overlay/desktop_overlay_driver.hpp"
#include "platform/start/platform_start.hpp"
#include "platform/thread_name.hpp"
#include "shell_app.hpp"
#if TESSMAR_HAVE_X11
#include "platform/x11/desktop.hpp"
#include "log/targets.hpp"
#endif

namespace tessmar {
namespace {

constexpr std::string_view kTarget = log::targets::kLib;
// With the one older file that open_log_file asks to keep, the log takes up to about 80000 bytes
// on disk.
constexpr std::size_t kLogFileBytes = 40000;
constexpr auto kTickPeriod = std::chrono::seconds(30);

// The rotating log file "tessmar.log" in the state folder, kept apart from the
// "logs" folder whose old files the retention clean-up deletes.
void open_log_file() {
  auto dir = infra::paths::state_dir(infra::paths::process_env());
  if (!dir) return;
  std::error_code ec;
  // An error here is not examined: it shows up below as a file that cannot be opened.
  std::filesystem::create_directories(*dir, ec);
  if (!log::add_rotating_file((*dir / "tessmar.log").string(), kLogFileBytes, 1))
    log::warn(kTarget, "cannot open the log file in {}", dir->string());
}

// Sends a Tick every 30 s, so time-of-day and interval triggers run.
void start_tick_thread(platform::engine_channel::EngineHandle handle) {
  // The detached thread outlives this call, so it captures its own copy of the handle. It sleeps
  // before it sends, so the first Tick comes after 30 s.
  std::thread([handle] {
    platform::set_current_thread_name("tessmar-tick");
    for (;;) {
      std::this_thread::sleep_for(kTickPeriod);
      handle.send(platform::commands::UserCmd{platform::commands::UserCmd::Tick{}});
    }
  }).detach();
}

}  // namespace

int run(int, char**) {
  open_log_file();
  log::info(kTarget, "tessmar {} starting", TESSMAR_VERSION);

  auto store = infra::config_store::ConfigStore::in_app_data();
  auto cfg = store.load_config();

#if TESSMAR_HAVE_X11
  platform::GLibLoop loop;
  auto desktop = platform::x11::X11Desktop::create(loop);
  if (!desktop) {
    log::error(kTarget, "cannot start: {}", desktop.error());
    std::fprintf(stderr, "tessmar: %s (tessmar needs an X11 display)\n", desktop.error().c_str());
    return 1;
  }
  // Stays 0 when SIGINT or SIGTERM ends the loop, because the signal callback only quits.
  int exit_code = 0;
  ShellApp app(loop, store, [&loop, &exit_code](int code) {
    exit_code = code;
    loop.quit();
  });
  // Without the X server nothing can be dimmed: the program ends.
  (*desktop)->set_server_lost_handler([&loop, &exit_code] {
    exit_code = 1;
    loop.quit();
  });

  platform::start::StartOptions options;
  platform::Desktop& d = **desktop;
  options.make_driver = [&d] { return std::make_unique<platform::overlay::DesktopOverlayDriver>(d); };
  auto started = platform::start::start(d, app, std::move(cfg), std::move(options));
  if (!started) {
    log::error(kTarget, "start-up failed: {}", started.error());
    std::fprintf(stderr, "tessmar: start-up failed: %s\n", started.error().c_str());
    return 1;
  }
  start_tick_thread(started->handle);

  auto on_signal = +[](gpointer data) -> gboolean {
    static_cast<platform::GLibLoop*>(data)->quit();
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGINT, on_signal, &loop);
  g_unix_signal_add(SIGTERM, on_signal, &loop);

  log::info(kTarget, "tessmar is dimming; press Ctrl+C to quit");
  loop.run();
  log::info(kTarget, "tessmar exiting with code {}", exit_code);
  // The platform threads run detached until the process ends.
  std::fflush(nullptr);
  // _Exit runs no destructors or exit handlers, so nothing the detached threads may still use is
  // torn down under them. It need not flush stdio either, hence the flush just before.
  std::_Exit(exit_code);
#else
  (void)cfg;
  std::fprintf(stderr, "tessmar: this build has no desktop backend (the X11 libraries were not found)\n");
  return 1;
#endif
}

}  // namespace tessmar
