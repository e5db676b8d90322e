#pragma once
// The applications that have windows on screen, by owner name.

#include <string>
#include <vector>

#include "platform/window_server.hpp"

namespace tessmar::platform {

// The owner names of the on-screen windows of every layer and every other
// process (a rule for the program's own windows would do nothing: they never
// count), without empty names, sorted byte by byte and each once.
std::vector<std::string> running_apps(WindowServer& server);

}  // namespace tessmar::platform
