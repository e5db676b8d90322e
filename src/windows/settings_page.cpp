/*
 * Joins the web view in the settings window to the program: commands come in from the page, while
 * app events and log records go out to it. A command passes the file path check, then the host
 * command groups, then the router. Events and records go through a relay that both listeners
 * co-own, so one that arrives after the page object is gone is dropped.
 */
#include "windows/settings_page.hpp"

#include <mutex>

#include "components/opener.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"
#include "windows/host_commands.hpp"
#include "windows/main_window.hpp"

namespace tessmar::windows {

struct SettingsPage::Relay {
  std::mutex mutex;
  webhost::WebHost* host = nullptr;
};

namespace {

// The page's levels: 1 Trace ... 5 Error.
int page_level(log::Level level) { return 5 - static_cast<int>(level); }

}  // namespace

SettingsPage::SettingsPage(Parts parts)
    : host_commands_(std::move(parts.host_commands)), router_(parts.app, std::move(parts.router)) {
  webhost::WebHostOptions options;
  options.page = webhost::embedded_page();
  options.invoke = [this](std::string_view cmd, const core::json::Json& args, ipc::AnswerFn answer) {
    invoke(cmd, args, std::move(answer));
  };
  options.open_external = [](std::string_view uri) {
    if (auto opened = components::DesktopOpener().open(uri); !opened)
      log::warn(log::targets::kLib, "cannot open {}: {}", uri, opened.error());
  };
  host_ = std::make_unique<webhost::WebHost>(parts.window.widget(), parts.loop, std::move(options));
  relay_ = std::make_shared<Relay>();
  relay_->host = host_.get();
  parts.add_event_listener([relay = relay_](std::string_view event, std::string_view payload) {
    std::lock_guard lock(relay->mutex);
    if (relay->host != nullptr) relay->host->send_event(event, payload);
  });
  parts.log_output.attach([relay = relay_](const log::Record& r) {
    std::lock_guard lock(relay->mutex);
    if (relay->host != nullptr) relay->host->send_log(page_level(r.level), r.message);
  });
  // Loading comes last, when both listeners are in place.
  host_->load();
}

SettingsPage::~SettingsPage() {
  // Waits for a send in progress on another thread; the host is destroyed only after the pointer
  // is cleared.
  std::lock_guard lock(relay_->mutex);
  relay_->host = nullptr;
}

void SettingsPage::invoke(std::string_view cmd, const core::json::Json& args, ipc::AnswerFn answer) {
  if (auto checked = check_page_file_path(cmd, args); !checked) return answer(std::unexpected(checked.error()));
  for (const auto& group : host_commands_) {
    // The first group that claims the command gets it; the return keeps the moved-from answer away
    // from the router.
    if (group.handles(cmd)) return group.run(cmd, args, std::move(answer));
  }
  router_.invoke(cmd, args, std::move(answer));
}

}  // namespace tessmar::windows
