/*
 * Opens the X11 desktop and wires its parts together. Creation first proves that the display
 * answers; the constructor then hands one session and the main loop's fd watcher to the parts. A
 * lost server is reported through the session's lost handler, which runs the caller's handler on
 * the main loop.
 */
#include "platform/x11/desktop.hpp"

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::platform::x11 {

FdWatcher glib_fd_watcher(GLibLoop& loop) {
  return [&loop](int fd, std::function<bool()> on_ready) -> std::function<void()> {
    const std::uint32_t id = loop.watch_fd(fd, std::move(on_ready));
    // An id of 0 means there is no watch; the empty function tells the caller so.
    if (id == 0) return {};
    return [&loop, id] { loop.unwatch_fd(id); };
  };
}

Result<std::unique_ptr<X11Desktop>> X11Desktop::create(GLibLoop& loop, std::string display_name) {
  return create(static_cast<MainLoop&>(loop), X11Options{std::move(display_name), glib_fd_watcher(loop)});
}

Result<std::unique_ptr<X11Desktop>> X11Desktop::create(MainLoop& loop, X11Options options) {
  // One connection up front, so that a missing server is an error here and
  // not a silent empty desktop later.
  auto probe = Connection::open(options.display_name);
  if (!probe) return fail(probe.error());
  std::string name = DisplayString((*probe)->display());
  log::info(log::targets::kX11, "X11 desktop on display {}", name);
  if (options.display_name.empty()) options.display_name = name;
  return std::unique_ptr<X11Desktop>(new X11Desktop(loop, std::move(options)));
}

// Members are built in declaration order: workspace_ copies watch_fd before overlay_windows_ moves
// it away, so swapping the two declarations would leave the workspace an empty watcher.
X11Desktop::X11Desktop(MainLoop& loop, X11Options options)
    : loop_(loop),
      session_(options.display_name),
      workspace_(session_, options.watch_fd, std::move(options.system_bus_address)),
      overlay_windows_(session_, loop_, std::move(options.watch_fd)),
      running_applications_(session_, std::move(options.env)) {}

X11Desktop::~X11Desktop() { shutdown(); }

void X11Desktop::set_server_lost_handler(std::function<void()> handler) {
  if (!handler) {
    session_.set_lost_handler(nullptr);
    return;
  }
  // Posting moves the handler out, so this callback is good for one loss only.
  session_.set_lost_handler([&loop = loop_, handler = std::move(handler)]() mutable {
    if (loop.is_main_thread()) {
      handler();
    } else {
      (void)loop.post(std::move(handler));
    }
  });
}

void X11Desktop::sync() {
  if (auto connection = session_.thread_connection()) XSync(connection->display(), False);
}

}  // namespace tessmar::platform::x11
