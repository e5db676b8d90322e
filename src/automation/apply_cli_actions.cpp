/*
 * Turns launch words and deep-link payloads into actions and sends them to the engine as user
 * commands. Both handlers parse first, return without a send when no action results, log what they
 * are about to do, and then share apply_cli_actions.
 */
#include "automation/apply_cli_actions.hpp"

#include <nlohmann/json.hpp>

#include "automation/deep_link_payload.hpp"
#include "automation/parse_cli.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::automation {
namespace {

// The JSON text of a value, control characters escaped, bad UTF-8 replaced.
std::string debug_form(const nlohmann::json& value) {
  // An indent of -1 keeps the text on one line, and false leaves non-ASCII characters as they are.
  // With the default strict handler, bad UTF-8 would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void apply_cli_actions(const EngineHandle& handle, const std::vector<CliAction>& actions) {
  for (const CliAction& action : actions) handle.send(to_user_cmd(action));
}

void carry_out_words(const EngineHandle& handle, const std::vector<std::string>& words) {
  const std::vector<CliAction> actions = parse_cli(words);
  if (actions.empty()) return;
  log::debug(log::targets::kLib, "carrying out {} action(s) of the words {}", actions.size(), debug_form(words));
  apply_cli_actions(handle, actions);
}

void handle_deep_link(const EngineHandle& handle, std::string_view payload_json) {
  auto urls = deep_link_urls(payload_json);
  if (!urls) {
    // The raw payload is wrapped as one JSON string, not parsed, so text that is no JSON can be
    // logged too.
    log::debug(log::targets::kLib, "deep link ignored ({}): {}", urls.error(), debug_form(std::string(payload_json)));
    return;
  }
  std::vector<CliAction> actions;
  for (const std::string& url : *urls) {
    if (auto action = parse_url(url)) actions.push_back(std::move(*action));
  }
  if (actions.empty()) return;
  log::debug(log::targets::kLib, "carrying out {} action(s) of the deep link {}", actions.size(), debug_form(*urls));
  apply_cli_actions(handle, actions);
}

}  // namespace tessmar::automation
