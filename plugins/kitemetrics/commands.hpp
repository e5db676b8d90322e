#pragma once
// The bodies of the plug-in's commands.

#include <nlohmann/json.hpp>

#include "kitemetrics/client.hpp"
#include "result.hpp"

namespace tessmar::kitemetrics::commands {

// "track_event": `name` (text) and `props` (an object; null or missing for none).
Result<nlohmann::json> track_event(KitemetricsClient& client, const nlohmann::json& args);

// "submit_feedback": `payload`, the feedback object; answers {"id", "status"}.
Result<nlohmann::json> submit_feedback(const KitemetricsClient& client, const nlohmann::json& args);

}  // namespace tessmar::kitemetrics::commands
