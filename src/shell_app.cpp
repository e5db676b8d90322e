/*
 * Copies events out to listeners on the calling thread, and turns window, policy and exit requests
 * into tasks posted to the main loop. Saving goes straight to the store on the caller's thread.
 * The listener list is guarded by its own mutex.
 */
#include "shell_app.hpp"

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar {
namespace {
constexpr std::string_view kTarget = log::targets::kLib;
}

ShellApp::ShellApp(platform::MainLoop& loop, infra::config_store::ConfigStore& store, std::function<void(int)> quit)
    : loop_(loop), store_(store), quit_(std::move(quit)) {}

void ShellApp::emit(std::string_view event, std::string_view payload_json) {
  std::vector<EventListener> listeners;
  {
    // Held only for the copy: a listener that emits or adds a listener would deadlock on this
    // mutex if it were still locked.
    std::lock_guard lock(listeners_mutex_);
    listeners = listeners_;
  }
  for (auto& l : listeners) {
    try {
      l(event, payload_json);
    } catch (...) {
      // A failed emit is ignored.
    }
  }
}

void ShellApp::add_event_listener(EventListener listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.push_back(std::move(listener));
}

void ShellApp::save_config(const core::config::AppConfig& config) { store_.save_config(config); }

void ShellApp::set_activation_policy(platform::ActivationPolicy policy) {
  // X11 has no Dock icon to show or hide; the request is only noted.
  loop_.post([policy] {
    log::debug(kTarget, "activation policy: {}",
               policy == platform::ActivationPolicy::Regular ? "regular" : "accessory");
  });
}

void ShellApp::show_main_window() {
  loop_.post([] { log::info(kTarget, "settings window requested; this build has no settings window"); });
}

void ShellApp::exit(int code) {
  // The task captures copies rather than this, so it does not need the ShellApp when it runs.
  auto quit = quit_;
  loop_.post([quit, code] {
    if (quit) quit(code);
  });
}

}  // namespace tessmar
