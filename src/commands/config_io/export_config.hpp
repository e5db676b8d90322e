#pragma once
// Writing the settings export file.
//
// One JSON object, pretty-printed with two-space indentation and its keys in
// ascending order at every level, without a trailing line break: `app`
// ("tessmar"), `schema_version` (1), `exported_at` (UTC, RFC 3339) and the
// sections profiles, active_profile_id, rules, displays, hotkeys, general and
// triggers. The settings' version, ui_theme and mcp are not exported.

#include <chrono>
#include <functional>
#include <string_view>

#include "commands/config_io/engine_port.hpp"
#include "core/config/app_config.hpp"
#include "core/json/json.hpp"
#include "result.hpp"

namespace tessmar::commands::config_io {

inline constexpr std::string_view kAppName = "tessmar";
inline constexpr std::uint64_t kExportSchemaVersion = 1;

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The export document of these settings at time `at`.
core::json::Json export_document(const core::config::AppConfig& config, std::chrono::system_clock::time_point at);

// Gets the engine's settings and writes them to `path`. The file is written
// beside the destination first and renamed over it, so a failed export
// leaves no half-written file and keeps an older one. Errors: the engine's
// text unchanged, or "EXPORT_WRITE_FAILED|" and the writer's or the file
// system's text.
Result<void> export_config_command(const EnginePort& engine, std::string_view path,
                                   const Clock& now = &std::chrono::system_clock::now);

}  // namespace tessmar::commands::config_io
