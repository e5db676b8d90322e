/*
 * Answers accessibility requests from X11 window properties and reports changes of the active
 * window to observers. An element is a pid with a window, and None as the window stands for the
 * application itself. Queries use the calling thread's session connection, while an observer has a
 * connection of its own, held by a source that a run loop drives through fd, due and dispatch. A
 * root property event starts a short wait, after which the active window is read and, if it
 * belongs to the observed process, handed to the callback.
 */
#include "platform/x11/accessibility.hpp"

#include <X11/Xatom.h>

#include <algorithm>
#include <set>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "platform/x11/clients.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/window_facts.hpp"

namespace tessmar::platform::x11 {
namespace {

// Gives null for an element without a handle or with a handle of another type, so callers check
// before use.
const X11Element* element_of(const AxElement& element) { return dynamic_cast<const X11Element*>(element.handle()); }

AxElement make_element(std::int32_t pid, Window window) {
  return AxElement(std::make_shared<const X11Element>(pid, window));
}

// Waits for _NET_ACTIVE_WINDOW changes on a connection of its own.
class ObserverSource final : public EventSource {
 public:
  ObserverSource(std::unique_ptr<Connection> connection, std::int32_t pid, AxObserverCallback callback,
                 Session::ConnectionReturn give_back)
      : connection_(std::move(connection)),
        pid_(pid),
        callback_(std::move(callback)),
        give_back_(std::move(give_back)) {
    Display* display = connection_->display();
    ErrorTrap trap(display);
    // Watching starts before the first read, so a change between the two still arrives as an
    // event. The window read here is the baseline and is not reported.
    connection_->watch_root_properties();
    last_active_ = active_window(*connection_).value_or(None);
  }

  // The connection goes back to the session for the next observer (a new
  // frontmost process makes a new one), still watching the root.
  ~ObserverSource() override {
    // A dead connection is not handed back; it is destroyed with this object.
    if (!give_back_ || connection_->dead()) return;
    give_back_(std::move(connection_));
  }

  // A negative descriptor leaves the loop nothing to poll once the source is killed or its
  // connection is lost.
  int fd() const override { return alive_ && !connection_->dead() ? connection_->fd() : -1; }
  // The end of the wait has to wake the loop by time, since no further event may come.
  std::optional<std::chrono::steady_clock::time_point> due() const override { return read_at_; }

  int dispatch() override {
    if (!alive_ || connection_->dead()) return 0;
    Display* display = connection_->display();
    int ran = 0;
    // Looking the active window up reads from the connection, which may queue
    // further events that no readable socket would announce: go on until the
    // queue is empty.
    do {
      // The body runs at least once, so a wait that has run out is handled even when no event is
      // queued.
      ran += handle_queued();
    } while (alive_ && !connection_->dead() && XEventsQueued(display, QueuedAlready) > 0);
    return ran;
  }

  // Accepts only the application element of the observed process and the two window notifications;
  // a second registration of the same name is refused.
  AxError add_notification(const AxElement& element, std::string_view notification) {
    const X11Element* e = element_of(element);
    if (e == nullptr || !e->is_application() || e->pid != pid_) return kAxErrorIllegalArgument;
    if (notification != kAxFocusedWindowChangedNotification && notification != kAxMainWindowChangedNotification) {
      return kAxErrorNotificationUnsupported;
    }
    std::lock_guard lock(mutex_);
    if (!notifications_.insert(std::string(notification)).second) return kAxErrorNotificationAlreadyRegistered;
    return kAxErrorSuccess;
  }

  // Only sets a flag: later dispatches do nothing, but a callback already running is not stopped.
  void kill() { alive_ = false; }

 private:
  // Empties the event queue, then reads the active window once the wait is over. Returns 1 when
  // the run loop should count a handled source, otherwise 0.
  int handle_queued() {
    Display* display = connection_->display();
    const Atom active_atom = connection_->atoms().net_active_window;
    bool changed = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      connection_->apply(event);  // the active window is known from the events
      if (event.type == PropertyNotify && event.xproperty.window == connection_->root() &&
          event.xproperty.atom == active_atom) {
        changed = true;
      }
    }
    // Read once the manager's steps are over (kActiveWindowSettle).
    if (changed && !read_at_) read_at_ = std::chrono::steady_clock::now() + kActiveWindowSettle;
    if (!read_at_ || std::chrono::steady_clock::now() < *read_at_) return 0;
    // Cleared before the read, so that a later change starts a new wait.
    read_at_.reset();
    ErrorTrap trap(display);
    const Window active = active_window(*connection_).value_or(None);
    // A switch away and back within the wait ends on the same window and is not reported.
    if (active == last_active_) return 0;
    // None is stored too, so a window that becomes active again after None was read counts as a
    // change.
    last_active_ = active;
    if (active == None) return 0;
    // Another process's window: the frontmost process changed, which ends
    // the run loop's pass so that its thread moves on to that process.
    if (window_pid(*connection_, active) != std::optional<std::int64_t>(pid_)) return 1;
    std::string_view name;
    {
      // The lock is released before the callback runs, so the callback may register a notification
      // without blocking on this mutex.
      std::lock_guard lock(mutex_);
      // With both notifications registered, one change gives one call, under the focused-window
      // name.
      if (notifications_.contains(std::string(kAxFocusedWindowChangedNotification))) {
        name = kAxFocusedWindowChangedNotification;
      } else if (notifications_.contains(std::string(kAxMainWindowChangedNotification))) {
        name = kAxMainWindowChangedNotification;
      }
    }
    if (name.empty() || !alive_) return 0;
    // An exception is logged and goes no further, and the change still counts as handled.
    try {
      callback_(make_element(pid_, active), name);
    } catch (const std::exception& e) {
      log::error(log::targets::kX11, "accessibility observer callback failed: {}", e.what());
    } catch (...) {
      log::error(log::targets::kX11, "accessibility observer callback failed");
    }
    return 1;
  }

  std::unique_ptr<Connection> connection_;
  std::int32_t pid_;
  AxObserverCallback callback_;
  Session::ConnectionReturn give_back_;
  std::atomic<bool> alive_{true};
  Window last_active_ = None;
  std::optional<std::chrono::steady_clock::time_point> read_at_;  // a change waits to be read
  std::mutex mutex_;
  std::set<std::string> notifications_;
};

class X11AxObserver final : public AxObserver {
 public:
  X11AxObserver(X11RunLoops& run_loops, std::shared_ptr<ObserverSource> source)
      : run_loops_(run_loops), source_(std::move(source)) {}
  ~X11AxObserver() override {
    // Killed first, so that a dispatch finds the source dead even before it is taken off the loop.
    source_->kill();
    remove_from_run_loop();
  }

  AxError add_notification(const AxElement& element, std::string_view notification) override {
    return source_->add_notification(element, notification);
  }

  bool add_to_current_run_loop() override {
    // A second call changes nothing, so the source is not added to the loop twice.
    if (added_) return true;
    run_loops_.add_source(source_);
    added_ = true;
    return true;
  }

  void remove_from_run_loop() override {
    if (!added_) return;
    run_loops_.remove_source(source_.get());
    added_ = false;
  }

 private:
  X11RunLoops& run_loops_;
  std::shared_ptr<ObserverSource> source_;
  bool added_ = false;
};

// The window's owner, from what the connection knows of it.
std::optional<std::int64_t> owner_of(const Connection& connection, Window window) {
  const WindowFacts* facts = current_facts(connection, window, false);
  // An unknown owner is an empty optional, which never equals a pid in the comparisons below.
  return facts != nullptr ? facts->pid : std::nullopt;
}

}  // namespace

std::optional<AxElement> X11Accessibility::create_application(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  return make_element(pid, None);
}

// Gives nothing for a foreign element, a missing connection or an attribute that the kind of
// element does not have.
std::optional<AxValue> X11Accessibility::copy_attribute(const AxElement& element, std::string_view attribute) {
  const X11Element* e = element_of(element);
  if (e == nullptr) return std::nullopt;
  auto connection = session_.thread_connection();
  if (!connection) return std::nullopt;
  const Connection& c = *connection;
  ErrorTrap trap(c.display());
  if (e->is_application()) {
    if (attribute == kAxWindowsAttribute) {
      std::vector<AxElement> windows;
      const auto clients = stacking_clients(c);
      c.discard_queued_events();  // the cache learns of the changes before the reply
      // The list is walked backwards: clients A, B, C with B owned by another process give C, then
      // A.
      for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        if (owner_of(c, *it) == std::optional<std::int64_t>(e->pid)) windows.push_back(make_element(e->pid, *it));
      }
      return AxValue(std::move(windows));
    }
    if (attribute == kAxFocusedWindowAttribute) {
      auto active = active_window(c);
      c.discard_queued_events();
      if (!active || owner_of(c, *active) != std::optional<std::int64_t>(e->pid)) return std::nullopt;
      return AxValue(make_element(e->pid, *active));
    }
    return std::nullopt;
  }
  if (attribute == kAxFullScreenAttribute) {
    XWindowAttributes attributes{};
    // This call fails for a window that no longer exists, which keeps "gone" apart from "not
    // fullscreen".
    if (XGetWindowAttributes(c.display(), e->window, &attributes) == 0) return std::nullopt;
    return AxValue(has_wm_state(c, e->window, c.atoms().state_fullscreen));
  }
  return std::nullopt;
}

std::optional<std::uint32_t> X11Accessibility::window_number(const AxElement& element) {
  const X11Element* e = element_of(element);
  if (e == nullptr || e->is_application()) return std::nullopt;
  return static_cast<std::uint32_t>(e->window);
}

bool X11Accessibility::perform_action(const AxElement& element, std::string_view action) {
  const X11Element* e = element_of(element);
  // Raising a window is the one action supported, and an application element has no window to
  // raise.
  if (e == nullptr || e->is_application() || action != kAxRaiseAction) return false;
  auto connection = session_.thread_connection();
  if (!connection) return false;
  const Connection& c = *connection;
  Display* display = c.display();
  ErrorTrap trap(display);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, e->window, &attributes) == 0) return false;
  ask_to_raise(c, e->window);
  // X errors arrive after the request was sent, so the result is taken from the trap, not from the
  // request itself.
  return trap.sync_ok();
}

std::expected<std::unique_ptr<AxObserver>, AxError> X11Accessibility::create_observer(std::int32_t pid,
                                                                                      AxObserverCallback callback) {
  if (pid <= 0 || !callback) return std::unexpected(kAxErrorIllegalArgument);
  auto connection = session_.open_connection();
  if (!connection) {
    log::warn(log::targets::kX11, "accessibility observer for pid {}: {}", pid, connection.error());
    return std::unexpected(kAxErrorCannotComplete);
  }
  // The source is given the way to return its connection, so a later observer can use it again.
  auto source =
      std::make_shared<ObserverSource>(std::move(*connection), pid, std::move(callback), session_.connection_return());
  return std::unique_ptr<AxObserver>(new X11AxObserver(run_loops_, std::move(source)));
}

}  // namespace tessmar::platform::x11
