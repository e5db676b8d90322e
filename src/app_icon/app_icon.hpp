#pragma once
// The application's icon: data/icons/com.tessmar.app.png, built into the
// program, and its place in the user's icon theme, where the program installs
// it with its desktop entry so that entries, panels and the tray can name it
// by its theme name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "infra/paths/paths.hpp"
#include "result.hpp"

namespace tessmar::app_icon {

// The icon's theme name, the application id.
inline constexpr std::string_view kIconName = infra::paths::kAppId;
// The width and height of the built-in image, in pixels.
inline constexpr int kIconSize = 64;

// The PNG bytes of the icon.
std::span<const std::uint8_t> app_icon_png();

// The user's icon themes: $XDG_DATA_HOME/icons, else $HOME/.local/share/icons.
Result<std::filesystem::path> user_icons_dir(const infra::paths::Env& env);

// Where the installed icon lives: hicolor/64x64/apps/com.tessmar.app.png in
// the user's icon themes.
Result<std::filesystem::path> installed_icon_file(const infra::paths::Env& env);

// Writes the icon to installed_icon_file (atomically, mode 0644), making its
// folders; a file that already holds the icon is left alone.
Result<void> install_app_icon(const infra::paths::Env& env);

// The user's icon themes folder when the installed icon is there (a regular
// file); nothing otherwise.
std::optional<std::filesystem::path> installed_icon_theme(const infra::paths::Env& env);

}  // namespace tessmar::app_icon
