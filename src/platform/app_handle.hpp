#pragma once
// What the platform layer needs of the application shell: events to the
// settings page, the settings store, the activation policy, the settings
// window, exit, and usage tracking. The shell implements it; tests record it.

#include <nlohmann/json.hpp>

#include <string_view>

#include "core/config/app_config.hpp"
#include "infra/analytics/track.hpp"

namespace tessmar::platform {

enum class ActivationPolicy { Regular, Accessory };

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Emits an app event with its payload, JSON text ("null" for none), to every
  // window of the application. Safe from any thread; a failed emit is ignored.
  virtual void emit(std::string_view event, std::string_view payload_json) = 0;

  // Writes the settings under "config" of the settings store and saves the
  // store. Never fails towards the caller (the store logs its own failures).
  virtual void save_config(const core::config::AppConfig& config) = 0;

  // Queued for the main thread; the caller does not wait.
  virtual void set_activation_policy(ActivationPolicy policy) = 0;
  // Shows window "main" and gives it the focus, when it exists (main thread, queued).
  virtual void show_main_window() = 0;
  // Asks the event loop to exit with this code (queued).
  virtual void exit(int code) = 0;

  virtual infra::analytics::Tracker& tracker() = 0;
};

}  // namespace tessmar::platform
