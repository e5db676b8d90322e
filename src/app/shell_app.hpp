#pragma once
// The application handle of the running program: app events, the settings
// store, the activation policy and window "main", exit, and usage tracking.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "infra/config_store/config_store.hpp"
#include "platform/app_handle.hpp"
#include "platform/main_loop.hpp"

namespace tessmar::windows {
class MainWindow;
}

namespace tessmar::app {

class ShellApp final : public platform::AppHandle {
 public:
  using EventListener = std::function<void(std::string_view event, std::string_view payload_json)>;

  // `request_exit` starts the exit sequence with a code; it runs on the main thread.
  ShellApp(platform::MainLoop& loop, infra::config_store::ConfigStore& store, infra::analytics::Tracker& tracker,
           std::function<void(int)> request_exit);

  void emit(std::string_view event, std::string_view payload_json) override;
  void save_config(const core::config::AppConfig& config) override;
  // Takes effect at once on the main thread, else queued for it.
  void set_activation_policy(platform::ActivationPolicy policy) override;
  // The regular policy, then window "main" shown and focused (queued).
  void show_main_window() override;
  void exit(int code) override;
  infra::analytics::Tracker& tracker() override { return tracker_; }

  // Receives every app event (the settings page subscribes here).
  void add_event_listener(EventListener listener);

  // Window "main", once it exists (main thread; null: there is none).
  void attach_main_window(windows::MainWindow* window) { window_ = window; }
  windows::MainWindow* main_window() const { return window_; }

 private:
  void on_main_thread(platform::Task task);

  platform::MainLoop& loop_;
  infra::config_store::ConfigStore& store_;
  infra::analytics::Tracker& tracker_;
  std::function<void(int)> request_exit_;
  windows::MainWindow* window_ = nullptr;
  std::mutex listeners_mutex_;
  std::vector<EventListener> listeners_;
};

}  // namespace tessmar::app
