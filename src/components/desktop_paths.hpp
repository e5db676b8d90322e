#pragma once
// The desktop's per-user folders the shell writes to: desktop entries, the
// autostart folder and the runtime folder. Computed only; nothing is created.

#include <filesystem>

#include "infra/paths/paths.hpp"
#include "result.hpp"

namespace tessmar::components {

// $XDG_DATA_HOME/applications, else $HOME/.local/share/applications.
Result<std::filesystem::path> applications_dir(const infra::paths::Env& env);
// $XDG_CONFIG_HOME/autostart, else $HOME/.config/autostart.
Result<std::filesystem::path> autostart_dir(const infra::paths::Env& env);
// $XDG_RUNTIME_DIR; fails when it is not set to an absolute path.
Result<std::filesystem::path> runtime_dir(const infra::paths::Env& env);

// The file name of the program's desktop entries.
inline constexpr const char* kDesktopFileName = "com.tessmar.app.desktop";

}  // namespace tessmar::components
