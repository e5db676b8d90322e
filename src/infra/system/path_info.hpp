#pragma once
// The answer of "get_path_info": where the program keeps its data and logs,
// and the temporary folder it uses. Only computes paths; creates nothing.

#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "infra/paths/paths.hpp"

namespace tessmar::infra::system {

// The operating system the answer names.
inline constexpr std::string_view kOsName = "linux";

struct PathInfo {
  std::optional<std::string> app_data_dir;  // nothing when it cannot be resolved
  std::string log_dir;                      // always present ("./logs" without a data folder)
  std::string temp_dir;                     // the system temporary folder joined with "tessmar"
  std::string os;
};

// Never fails. Every path is its display text (invalid UTF-8 replaced by U+FFFD).
PathInfo get_path_info(const paths::Env& env = paths::process_env());

// {"appDataDir":…|null,"logDir":…,"tempDir":…,"os":…}, keys in this order.
core::json::OrderedJson to_json(const PathInfo& info);

}  // namespace tessmar::infra::system
