/*
 * Carries requests from any thread to the parts of the program that serve them. Events go straight
 * to a copy of the listener list on the caller's thread, while work on the window and the exit
 * request runs as tasks on the main loop. Those tasks capture `this`, so the object must outlive
 * whatever is still queued.
 */
#include "app/shell_app.hpp"

#include <exception>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "windows/main_window.hpp"

namespace tessmar::app {
namespace {}

ShellApp::ShellApp(platform::MainLoop& loop, infra::config_store::ConfigStore& store,
                   infra::analytics::Tracker& tracker, std::function<void(int)> request_exit)
    : loop_(loop), store_(store), tracker_(tracker), request_exit_(std::move(request_exit)) {}

void ShellApp::emit(std::string_view event, std::string_view payload_json) {
  std::vector<EventListener> listeners;
  {
    // Only the copy is made under the lock. A listener may then add another listener without a
    // deadlock; the new one gets later events only.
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

void ShellApp::on_main_thread(platform::Task task) {
  if (loop_.is_main_thread()) {
    task();
    return;
  }
  loop_.post(std::move(task));
}

void ShellApp::set_activation_policy(platform::ActivationPolicy policy) {
  on_main_thread([this, policy] {
    // The pointer is tested inside the task, on the main thread, so a window attached before the
    // task runs still counts.
    if (window_ != nullptr) window_->set_activation_policy(policy);
  });
}

void ShellApp::show_main_window() {
  loop_.post([this] {
    if (window_ == nullptr) {
      log::info(log::targets::kLib, "settings window requested; there is no window \"main\"");
      return;
    }
    window_->set_activation_policy(platform::ActivationPolicy::Regular);
    window_->show();
  });
}

void ShellApp::exit(int code) {
  loop_.post([this, code] {
    if (request_exit_) request_exit_(code);
  });
}

}  // namespace tessmar::app
