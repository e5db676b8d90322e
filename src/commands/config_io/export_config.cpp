/*
 * Builds the export document from the engine's settings and writes it to a file. The whole text is
 * made in memory before the file system is touched, so settings that cannot be written as JSON
 * leave the destination alone.
 */
#include "commands/config_io/export_config.hpp"

#include "core/time/rfc3339.hpp"
#include "infra/fs/atomic_write.hpp"

namespace tessmar::commands::config_io {

using core::json::Json;

namespace {

// The keys copied from the settings tree. A section missing from this list is left out of the
// export without an error.
constexpr std::string_view kSections[] = {"profiles", "active_profile_id", "rules",   "displays",
                                          "hotkeys",  "general",           "triggers"};

// nlohmann's texts start with "[json.exception.type_error.316] ".
std::string writer_error(std::string what) {
  // Drops everything up to and including the first "] "; a text without such a prefix is returned
  // as it came.
  if (!what.empty() && what.front() == '[') {
    auto close = what.find("] ");
    if (close != std::string::npos) what.erase(0, close + 2);
  }
  return what;
}

}  // namespace

Json export_document(const core::config::AppConfig& config, std::chrono::system_clock::time_point at) {
  const Json settings = core::json::to_tree(config);
  Json doc = Json::object();
  doc["app"] = kAppName;
  doc["schema_version"] = kExportSchemaVersion;
  doc["exported_at"] = core::time::rfc3339_utc(at);
  // at() throws when the settings tree lacks a key, which the caller's catch turns into an export
  // error.
  for (auto key : kSections) doc[std::string(key)] = settings.at(std::string(key));
  return doc;
}

Result<void> export_config_command(const EnginePort& engine, std::string_view path, const Clock& now) {
  auto config = engine.config();
  if (!config) return fail(std::move(config.error()));

  std::string text;
  try {
    // dump throws on a string that is not valid UTF-8, for example a profile name holding the byte
    // 0xFF.
    text = export_document(*config, now()).dump(2);
  } catch (const Json::exception& e) {
    return fail("EXPORT_WRITE_FAILED|" + writer_error(e.what()));
  }

  if (auto w = infra::fs::write_file_atomic(std::filesystem::path(path), text, 0666); !w)
    return fail("EXPORT_WRITE_FAILED|" + w.error());
  return {};
}

}  // namespace tessmar::commands::config_io
