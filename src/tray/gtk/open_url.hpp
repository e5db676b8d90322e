#pragma once
// Opens a web address with the user's default browser through GIO, without
// a shell. Only absolute http and https addresses are opened.

#include <string_view>

#include "result.hpp"

namespace tessmar::tray::gtk {

Result<void> open_web_url(std::string_view url);

// Whether the text is an absolute http or https address with a host.
bool is_web_url(std::string_view url);

}  // namespace tessmar::tray::gtk
