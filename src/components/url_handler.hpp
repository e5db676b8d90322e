#pragma once
// Makes the program the handler of "tessmar" URLs: the application entry
// com.tessmar.app.desktop in $XDG_DATA_HOME/applications, named as the
// default application of "x-scheme-handler/tessmar" in
// $XDG_CONFIG_HOME/mimeapps.list (other entries of that file are kept). The
// desktop then opens such a URL with a launch of the program that carries it
// as its word, and the single-instance component hands it to the running one.

#include <filesystem>

#include "infra/paths/paths.hpp"
#include "result.hpp"

namespace tessmar::components {

inline constexpr const char* kSchemeMimeType = "x-scheme-handler/tessmar";

// $XDG_CONFIG_HOME/mimeapps.list, else $HOME/.config/mimeapps.list.
Result<std::filesystem::path> mimeapps_file(const infra::paths::Env& env);

// Writes the entry for `exe` and the default-handler line.
Result<void> register_url_handler(const std::filesystem::path& exe, const infra::paths::Env& env);

}  // namespace tessmar::components
