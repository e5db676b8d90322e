#pragma once
// Reading, checking and applying a settings export file.

#include <cstddef>
#include <string_view>

#include "commands/config_io/engine_port.hpp"
#include "commands/config_io/import_summary.hpp"
#include "infra/fs/read_file.hpp"
#include "result.hpp"

namespace tessmar::commands::config_io {

// Larger files are refused unread, as a store file is.
inline constexpr std::size_t kMaxImportBytes = infra::fs::kMaxSettingsFileBytes;

// The checks, in order; the first failure ends the import and changes nothing:
//   a regular file is read (at most kMaxImportBytes)      "IMPORT_READ_FAILED|{text}"
//     as UTF-8
//   the text is JSON (nesting capped)                      "IMPORT_INVALID_JSON|{text}"
//   a string `app` is exactly "tessmar"                    "IMPORT_WRONG_APP|{app}"
//   `schema_version` is the integer 1                      "IMPORT_SCHEMA_MISMATCH|{found or missing}|1"
//   the document reads as the seven sections               "IMPORT_INVALID|{reader's text}"
// Then the engine applies the sections (its error is returned unchanged),
// the post-edit work runs, and the summary counts the lists as read.
Result<ImportSummary> import_config_command(const EnginePort& engine, std::string_view path);

// The checks after reading the file, on its bytes: UTF-8, JSON, app, schema
// version, the seven sections.
Result<core::ops::ImportedConfig> read_import_document(std::string_view bytes);

}  // namespace tessmar::commands::config_io
