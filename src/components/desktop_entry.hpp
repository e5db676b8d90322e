#pragma once
// The program's desktop entries: the application entry that makes it the
// handler of "tessmar" URLs, and the autostart entry. Exec lines follow the
// desktop-entry rules: an argument with a reserved character is quoted, a
// literal "%" is written "%%", and the value's backslashes are escaped once
// more as a string value.

#include <filesystem>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::components {

// One Exec argument as the desktop-entry rules write it.
std::string exec_argument(std::string_view arg);

// "[Desktop Entry]" of the application with the Exec line "{exe} %u" and
// "MimeType=x-scheme-handler/tessmar;". Both entries name the application's
// icon by its theme name ("Icon=com.tessmar.app", app_icon::install_app_icon).
std::string application_entry(const std::filesystem::path& exe);

// The autostart entry: Exec is the program alone, with no arguments.
std::string autostart_entry(const std::filesystem::path& exe);

// Writes `text` to `path` atomically (mode 0644), making its folder; leaves a
// file that already holds exactly `text` alone.
Result<void> write_desktop_file(const std::filesystem::path& path, std::string_view text);

// The running program's own path (/proc/self/exe).
Result<std::filesystem::path> current_executable();

}  // namespace tessmar::components
