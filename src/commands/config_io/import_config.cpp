/*
 * Reads a settings export, checks it and hands its sections to the engine. read_import_document
 * works on bytes alone and turns each failed check into its own error prefix;
 * import_config_command puts the file read before it and the engine call after it. The engine is
 * not reached until every check has passed, and the follow-up hook runs only if the engine
 * accepted the sections.
 */
#include "commands/config_io/import_config.hpp"

#include "commands/config_io/export_config.hpp"
#include "commands/config_io/utf8.hpp"
#include "core/json/json.hpp"
#include "infra/fs/read_file.hpp"

namespace tessmar::commands::config_io {

using core::json::Json;

namespace {

// The decimal text of a non-negative integer `schema_version`, else "missing".
std::string schema_version_found(const Json& doc) {
  // A document that is no object, such as an array, ends up here, because the `app` check passes
  // over it.
  if (!doc.is_object()) return "missing";
  auto it = doc.find("schema_version");
  if (it == doc.end()) return "missing";
  if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
  // nlohmann keeps signed and unsigned integers apart, so a non-negative number can be held as
  // either. 1.0 is a float and -1 is negative; both count as "missing".
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return std::to_string(it->get<std::int64_t>());
  return "missing";
}

}  // namespace

Result<core::ops::ImportedConfig> read_import_document(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return fail("IMPORT_READ_FAILED|stream did not contain valid UTF-8");

  auto doc = core::json::parse(bytes);
  if (!doc) return fail("IMPORT_INVALID_JSON|" + doc.error());

  if (doc->is_object()) {
    auto app = doc->find("app");
    // Only a string that differs is refused; a missing `app`, or one that is a number, passes.
    if (app != doc->end() && app->is_string() && app->get_ref<const std::string&>() != kAppName)
      return fail("IMPORT_WRONG_APP|" + app->get<std::string>());
  }

  const std::string found = schema_version_found(*doc);
  if (found != std::to_string(kExportSchemaVersion))
    return fail("IMPORT_SCHEMA_MISMATCH|" + found + "|" + std::to_string(kExportSchemaVersion));

  auto imported = core::json::read<core::ops::ImportedConfig>(*doc);
  if (!imported) return fail("IMPORT_INVALID|" + imported.error());
  return imported;
}

Result<ImportSummary> import_config_command(const EnginePort& engine, std::string_view path) {
  auto bytes = infra::fs::read_file(std::filesystem::path(path), kMaxImportBytes);
  if (!bytes) return fail("IMPORT_READ_FAILED|" + bytes.error().text);
  auto imported = read_import_document(*bytes);
  if (!imported) return fail(std::move(imported.error()));

  // The counts must be taken before the sections are moved into the engine call, which may leave
  // the lists empty.
  const ImportSummary summary{imported->profiles.size(), imported->rules.size(), imported->displays.size(),
                              imported->hotkeys.size(), imported->triggers.size()};

  if (auto applied = engine.apply_import(std::move(*imported)); !applied) return fail(std::move(applied.error()));
  // The hook may be empty, and calling an empty std::function throws.
  if (engine.after_import) engine.after_import();
  return summary;
}

}  // namespace tessmar::commands::config_io
