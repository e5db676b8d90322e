#pragma once
// The analytics plug-in as the program registers it: the builder the program
// fills in, the set-up that builds the shared client and starts the periodic
// flush, the plug-in's commands, and the exit flush.
//
//   auto plugin = kitemetrics::Builder("A-QZ-5163072941")
//                     .with_options({.host = "https://...", .flush_interval = 60s})
//                     .build();
//   plugin.setup(app_version);           // once, before the first event
//   plugin.attach_windows(&windows);     // the program's windows, for the feedback window
//   plugin.handle_command("track_event", args);
//   plugin.on_exit();                    // at the event loop's final exit

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kitemetrics/client.hpp"
#include "kitemetrics/config.hpp"
#include "kitemetrics/feedback_window.hpp"
#include "result.hpp"

namespace tessmar::kitemetrics {

inline constexpr std::string_view kPluginName = "kitemetrics";
inline constexpr std::string_view kFeedbackScheme = "kitemetrics-feedback";
inline constexpr std::chrono::milliseconds kExitFlushLimit = std::chrono::seconds(3);

class Plugin {
 public:
  std::string_view name() const { return kPluginName; }

  // Builds the configuration and the shared client and starts the periodic
  // flush. Fails (the program must not start) for a host that gives no valid
  // URL or an App Key that is no valid header value.
  Result<void> setup(std::string app_version, ClientDeps deps = {});

  // Answers the plug-in's commands by name ("track_event", "submit_feedback",
  // "open_feedback_window"; "submit_feedback" waits for the network: run it
  // off the main thread); nothing for a name it does not have.
  std::optional<Result<nlohmann::json>> handle_command(std::string_view command, const nlohmann::json& args);

  // The program's windows, where "open_feedback_window" opens its window
  // (they must outlive the plug-in's use of them; null detaches them).
  void attach_windows(feedback_window::Windows* windows) { windows_ = windows; }

  // The answer of the plug-in's scheme ("kitemetrics-feedback") to any request.
  feedback_window::PageResponse serve_scheme(std::string_view uri) const {
    return feedback_window::serve_feedback_page(uri);
  }

  // The exit flush: one flush, at most the exit limit.
  void on_exit();

  // The shared client (null before set-up).
  std::shared_ptr<KitemetricsClient> client() const { return client_; }

  // The bound of the exit flush (3 s; shorter in tests).
  void set_exit_flush_limit(std::chrono::milliseconds limit) { exit_flush_limit_ = limit; }

 private:
  friend class Builder;
  Plugin(std::string app_key, ClientOptions options) : app_key_(std::move(app_key)), options_(std::move(options)) {}

  std::string app_key_;
  ClientOptions options_;
  std::chrono::milliseconds exit_flush_limit_ = kExitFlushLimit;
  std::shared_ptr<KitemetricsClient> client_;
  feedback_window::Windows* windows_ = nullptr;
};

class Builder {
 public:
  explicit Builder(std::string app_key) : app_key_(std::move(app_key)) {}
  // Replaces both option fields (an absent field clears an earlier value).
  Builder with_options(ClientOptions options) && {
    options_ = std::move(options);
    return std::move(*this);
  }
  Plugin build() && { return Plugin(std::move(app_key_), std::move(options_)); }

 private:
  std::string app_key_;
  ClientOptions options_;
};

}  // namespace tessmar::kitemetrics
