#pragma once
// The settings page in window "main": the command router over the shell's
// shared state, the web view host serving the embedded page, app events and
// the native log's web-view output delivered to the page.

#include <memory>

#include "components/log_outputs.hpp"
#include "ipc/router.hpp"
#include "platform/main_loop.hpp"
#include "shell_app.hpp"
#include "webhost/web_host.hpp"

namespace tessmar {

class MainWindow;

class SettingsPage {
 public:
  struct Parts {
    MainWindow& window;
    ShellApp& app;
    components::WebViewLog& log_output;
    platform::MainLoop& loop;
    ipc::RouterOptions router;  // the router's lookups and services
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

  ShellApp& app_;
  ipc::Router router_;
  std::unique_ptr<webhost::WebHost> host_;
  std::shared_ptr<Relay> relay_;
};

}  // namespace tessmar
