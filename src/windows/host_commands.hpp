#pragma once
// The settings page's "host:*" commands: what the desktop gives a page
// besides the router (file dialogs, links, the file manager, notifications,
// window title and theme, restart, the native log). Main thread; the
// commands that wait for the user or for another program answer later, on
// the main thread.

#include <functional>
#include <string>
#include <string_view>

#include "result.hpp"
#include "windows/settings_page.hpp"

struct _GtkWidget;

namespace tessmar::windows {

struct HostCommandParts {
  _GtkWidget* window = nullptr;  // the GtkWindow of window "main": dialogs' parent, title, theme
  // Opens an address with the desktop's default handler (never a shell).
  std::function<Result<void>(std::string_view uri)> open_uri;
  // Ends this process and starts the program again once its single-instance
  // guard is released.
  std::function<void()> restart;
  // Sends an app event to the page ("host:system-theme-changed" when the
  // desktop's colour scheme changes); none: the change is not watched.
  std::function<void(std::string_view event, std::string_view payload_json)> emit;
  // The bus of the desktop services (notifications, file manager, appearance);
  // none: the session bus.
  std::string bus_address;
  // The product web site's download section (the build's setting), which
  // "host:open_download_page" opens when an update failed.
  std::string download_page;
  // Where the file dialogs start until the user has chosen a file in one;
  // empty: the user's home folder.
  std::string first_folder;
};

// Only absolute http and https addresses with a host are opened.
Result<void> check_web_address(std::string_view url);

// The router's commands that read or write a file the page names
// ("export_config_command", "import_config_command") take only an absolute
// `path` (the one a file dialog answered); every other command passes.
Result<void> check_page_file_path(std::string_view cmd, const core::json::Json& args);

// The commands; `handles` knows exactly the names the page may send.
HostCommands host_commands(HostCommandParts parts);

}  // namespace tessmar::windows
