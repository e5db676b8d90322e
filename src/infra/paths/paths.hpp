#pragma once
// The per-user folders of the program. These functions only compute paths;
// none of them creates a folder.
//
// The environment is read through an `Env` so tests can hand in their own
// values instead of changing the process environment.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tessmar::infra::paths {

inline constexpr std::string_view kAppId = "com.tessmar.app";

// Looks up one environment variable; nothing when it is unset.
using Env = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
Env process_env();

// $XDG_DATA_HOME, else $HOME/.local/share: the user's data folder, home of
// the desktop's per-user entries and icon themes. Empty or relative values
// count as unset; fails when neither gives a folder.
Result<std::filesystem::path> data_home(const Env& env = process_env());

// The folders the desktop looks in for application entries and icon themes,
// most important first: the user's data folder (when it can be named), then
// each absolute folder of $XDG_DATA_DIRS (default /usr/local/share and
// /usr/share), each once.
std::vector<std::filesystem::path> data_dirs(const Env& env = process_env());

// $XDG_DATA_HOME/com.tessmar.app, else $HOME/.local/share/com.tessmar.app.
// Empty or relative values count as unset; fails when neither gives a folder.
Result<std::filesystem::path> app_data_dir(const Env& env = process_env());

// The application data folder joined with "logs", else the relative "./logs".
// Never fails and is resolved afresh on every call.
std::filesystem::path log_dir(const Env& env = process_env());

// $XDG_STATE_HOME/com.tessmar.app, else $HOME/.local/state/com.tessmar.app:
// the home of the rotating log file.
Result<std::filesystem::path> state_dir(const Env& env = process_env());

// The system temporary folder: $TMPDIR when set and not empty, else /tmp.
std::filesystem::path temp_dir(const Env& env = process_env());

}  // namespace tessmar::infra::paths
