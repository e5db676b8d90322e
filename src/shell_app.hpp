#pragma once
// The application handle of the running program: app events, the settings
// store, the activation policy, the settings window and exit.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "infra/config_store/config_store.hpp"
#include "platform/app_handle.hpp"
#include "platform/main_loop.hpp"

namespace tessmar {

class ShellApp final : public platform::AppHandle {
 public:
  using EventListener = std::function<void(std::string_view event, std::string_view payload_json)>;

  // `quit` ends the event loop with an exit code; it runs on the main thread.
  ShellApp(platform::MainLoop& loop, infra::config_store::ConfigStore& store, std::function<void(int)> quit);

  void emit(std::string_view event, std::string_view payload_json) override;
  void save_config(const core::config::AppConfig& config) override;
  void set_activation_policy(platform::ActivationPolicy policy) override;
  void show_main_window() override;
  void exit(int code) override;
  infra::analytics::Tracker& tracker() override { return tracker_; }

  // Receives every app event (the settings page subscribes here).
  void add_event_listener(EventListener listener);

 private:
  platform::MainLoop& loop_;
  infra::config_store::ConfigStore& store_;
  std::function<void(int)> quit_;
  infra::analytics::NullTracker tracker_;
  std::mutex listeners_mutex_;
  std::vector<EventListener> listeners_;
};

}  // namespace tessmar
