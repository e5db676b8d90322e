#pragma once
// The applications that have windows on screen, by owner name.

#include <string>
#include <vector>

#include "platform/window_server.hpp"

namespace tessmar::platform {

// The owner names of every on-screen window (every layer, every process, the
// program's own included), without empty names, sorted byte by byte and
// each once.
std::vector<std::string> running_apps(WindowServer& server);

}  // namespace tessmar::platform
