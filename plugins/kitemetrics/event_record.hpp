#pragma once
// One tracked event as the analytics service receives it: a JSON object whose
// keys are written in ascending order at every level, stamped in UTC.

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tessmar::kitemetrics {

// RFC 3339 in UTC with the suffix "Z"; the fraction of the second without
// trailing zeros, none when it is zero: "2026-03-01T08:05:09.12Z".
std::string rfc3339(std::chrono::system_clock::time_point t);

// {"eventName", "props" (null when absent), "sessionId", "systemProps", "timestamp"}
nlohmann::json event_record(std::string_view name, std::optional<nlohmann::json> props, std::string_view session_id,
                            const nlohmann::json& system_props, std::chrono::system_clock::time_point at);

}  // namespace tessmar::kitemetrics
