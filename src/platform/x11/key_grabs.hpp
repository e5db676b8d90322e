#pragma once
// Global shortcuts on X11: passive key grabs on the root window of a
// connection of their own. Each shortcut is grabbed with every combination of
// Caps Lock, Num Lock and Scroll Lock, so those locks never stop it; the
// server's auto-repeat is made detectable, so holding a key gives one press
// and one release. A grab another program holds (BadAccess) is the
// registration's error. Events are handled on the main loop's thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/shortcuts/global_shortcuts.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/fd_watch.hpp"
#include "result.hpp"

namespace tessmar::platform::x11 {

class X11KeyGrabs final : public shortcuts::GlobalShortcuts {
 public:
  // Opens its own connection to `display_name` (empty: DISPLAY) and has
  // `watch_fd` watch it.
  static Result<std::unique_ptr<X11KeyGrabs>> open(const std::string& display_name, const FdWatcher& watch_fd);
  ~X11KeyGrabs() override;

  Result<void> register_shortcut(std::string_view accelerator, shortcuts::ShortcutHandler handler) override;
  void unregister_all() override;

  // Handles the key events that arrived (the watch calls it).
  void dispatch();

 private:
  struct Grab {
    std::string accelerator;
    unsigned keycode = 0;
    unsigned modifiers = 0;
    shortcuts::ShortcutHandler handler;
    bool pressed = false;
  };

  explicit X11KeyGrabs(std::unique_ptr<Connection> connection);
  void ungrab(const Grab& grab) const;

  std::unique_ptr<Connection> connection_;
  std::vector<unsigned> lock_variants_;  // every combination of the lock modifiers' masks
  std::vector<Grab> grabs_;
  std::function<void()> stop_watch_;
};

}  // namespace tessmar::platform::x11
