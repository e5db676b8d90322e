#pragma once
// The settings page in window "main": the command router over the shell's
// shared state, the web view host serving the embedded page, app events and
// the native log's web-view output delivered to the page.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "components/log_outputs.hpp"
#include "ipc/router.hpp"
#include "platform/app_handle.hpp"
#include "platform/main_loop.hpp"
#include "windows/webhost/web_host.hpp"

namespace tessmar::windows {

class MainWindow;

// A group of bridge commands that a service of the shell answers beside the
// router's (the host's own "host:*" commands, the updater's). `run` answers
// exactly once, from any thread.
struct HostCommands {
  std::function<bool(std::string_view cmd)> handles;
  std::function<void(std::string_view cmd, const core::json::Json& args, ipc::AnswerFn answer)> run;
};

// Receives each app event the engine side emits (any thread).
using AppEventListener = std::function<void(std::string_view event, std::string_view payload_json)>;

class SettingsPage {
 public:
  struct Parts {
    MainWindow& window;
    platform::AppHandle& app;
    // Subscribes a listener to every app event (the page relays them).
    std::function<void(AppEventListener)> add_event_listener;
    components::WebViewLog& log_output;
    platform::MainLoop& loop;
    ipc::RouterOptions router;  // the router's lookups and services
    std::vector<HostCommands> host_commands;  // tried in order before the router
  };

  // Makes the router and the web view, subscribes to app events and log
  // records, and loads the page (main thread).
  explicit SettingsPage(Parts parts);
  ~SettingsPage();

  ipc::Router& router() { return router_; }
  webhost::WebHost& host() { return *host_; }

 private:
  void invoke(std::string_view cmd, const core::json::Json& args, ipc::AnswerFn answer);

  // Hands app events and log records (any thread) to the host while it exists.
  struct Relay;

  std::vector<HostCommands> host_commands_;
  ipc::Router router_;
  std::unique_ptr<webhost::WebHost> host_;
  std::shared_ptr<Relay> relay_;
};

}  // namespace tessmar::windows
