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
#include "settings_page.hpp"

struct _GtkWidget;

namespace tessmar {

struct HostCommandParts {
  _GtkWidget* window = nullptr;  // the GtkWindow of window "main": dialogs' parent, title, theme
  // Opens an address with the desktop's default handler (never a shell).
  std::function<Result<void>(std::string_view uri)> open_uri;
  // Ends this process and starts the program again once its single-instance
  // guard is released.
  std::function<void()> restart;
  // The bus of the desktop services (notifications, file manager, appearance);
  // none: the session bus.
  std::string bus_address;
};

// "dark" or "light" from the desktop's colour-scheme value
// (org.freedesktop.appearance color-scheme: 1 prefers dark; 0 and 2 are light).
std::string_view theme_of_color_scheme(unsigned value);

// Only absolute http and https addresses with a host are opened.
Result<void> check_web_address(std::string_view url);

// The commands; `handles` knows exactly the names the page may send.
HostCommands host_commands(HostCommandParts parts);

}  // namespace tessmar
