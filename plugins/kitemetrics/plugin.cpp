/*
 * Joins the client and the feedback window behind one set of commands. setup stores the client
 * only once configuration and client were both created, and a command whose client or windows are
 * absent returns an error.
 */
#include "kitemetrics/plugin.hpp"

#include "kitemetrics/commands.hpp"

namespace tessmar::kitemetrics {

Result<void> Plugin::setup(std::string app_version, ClientDeps deps) {
  auto config = Config::create(app_key_, options_);
  if (!config) return fail(std::move(config.error()));
  auto client = KitemetricsClient::create(*config, std::move(app_version), std::move(deps));
  if (!client) return fail(std::move(client.error()));
  client_ = std::move(*client);
  client_->start_polling(config->flush_interval);
  return {};
}

std::optional<Result<nlohmann::json>> Plugin::handle_command(std::string_view command, const nlohmann::json& args) {
  if (command == "track_event") {
    if (!client_) return fail("state not managed for field `client` on command `track_event`");
    return commands::track_event(*client_, args);
  }
  if (command == "submit_feedback") {
    if (!client_) return fail("state not managed for field `client` on command `submit_feedback`");
    return commands::submit_feedback(*client_, args);
  }
  if (command == "open_feedback_window") {
    if (windows_ == nullptr) return fail("state not managed for field `app` on command `open_feedback_window`");
    return feedback_window::open_feedback_window(*windows_, args);
  }
  // An empty optional means an unknown name; a known command that fails returns an optional
  // holding the error.
  return std::nullopt;
}

// Without a successful setup there is no client, and the call does nothing.
void Plugin::on_exit() {
  if (client_) client_->flush_blocking_with_timeout(exit_flush_limit_);
}

}  // namespace tessmar::kitemetrics
