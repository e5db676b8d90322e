#pragma once
// How the X11 backend has the main loop watch a connection: `on_ready` is
// called on the main thread whenever `fd` is readable (or hung up), until it
// answers false. The answer ends the watch when called (it may be empty).

#include <functional>

namespace tessmar::platform::x11 {

using FdWatcher = std::function<std::function<void()>(int fd, std::function<bool()> on_ready)>;

}  // namespace tessmar::platform::x11
