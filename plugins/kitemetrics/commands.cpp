/*
 * Checks the JSON arguments of two plug-in commands, passes them to the client and turns its
 * result into JSON or an error. Argument errors are worded here and carry the command's name;
 * errors from the client go back unchanged. The client is called only after the required argument
 * has been checked.
 */
#include "kitemetrics/commands.hpp"

#include <fmt/format.h>

namespace tessmar::kitemetrics::commands {
namespace {

std::string missing(std::string_view key, std::string_view command) {
  return fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key, command, command,
                     key);
}

}  // namespace

Result<nlohmann::json> track_event(KitemetricsClient& client, const nlohmann::json& args) {
  constexpr std::string_view kCommand = "track_event";
  // The key must be known to exist before args["name"] is read: on a const json, operator[] with a
  // missing key is undefined behaviour, not an insertion.
  if (!args.is_object() || !args.contains("name")) return fail(missing("name", kCommand));
  const auto& name = args["name"];
  if (!name.is_string()) {
    return fail(fmt::format("invalid args `name` for command `{}`: invalid type: {}, expected a string", kCommand,
                            name.type_name()));
  }
  std::optional<nlohmann::json> props;
  // A null value counts as no props, so both forms reach the client as nullopt.
  if (auto it = args.find("props"); it != args.end() && !it->is_null()) props = *it;
  auto tracked = client.track_event(name.get<std::string>(), std::move(props));
  if (!tracked) return fail(std::move(tracked.error()));
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> submit_feedback(const KitemetricsClient& client, const nlohmann::json& args) {
  constexpr std::string_view kCommand = "submit_feedback";
  if (!args.is_object() || !args.contains("payload")) return fail(missing("payload", kCommand));
  auto payload = feedback::read_payload(args["payload"]);
  if (!payload) return fail(fmt::format("invalid args `payload` for command `{}`: {}", kCommand, payload.error()));
  auto sent = client.submit_feedback(*payload);
  if (!sent) return fail(std::move(sent.error()));
  return sent->to_json();
}

}  // namespace tessmar::kitemetrics::commands
