#pragma once
// The applications that have windows on screen, by owner name.

#include <string>
#include <vector>

#include "platform/window_server.hpp"

namespace tessmar::platform {

// The applications of the on-screen windows of every layer and every other
// process (a rule for the program's own windows would do nothing: they never
// count): one name per process, though a process's windows may carry several
// (a toolkit's capitalised class beside the program's own): the name of its
// windows on layer 0 before the others, the first in byte order. Without
// empty names, sorted byte by byte and each once.
std::vector<std::string> running_apps(WindowServer& server);

}  // namespace tessmar::platform
