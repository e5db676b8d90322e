/*
 * Lists the windows front to back, answers which process is in front, and lets a thread sleep
 * until a change arrives or it is interrupted. The list joins two orders: the clients' stacking
 * gives the backbone, and the root's children show where the program's overlays fit into it. Facts
 * come from the calling thread's connection through its window cache, so queued events are applied
 * before facts are read; otherwise an entry that has just changed would still pass for fresh. The
 * waits poll that connection's descriptor together with one eventfd shared by the waits on this
 * object.
 */
#include "platform/x11/window_server.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "platform/x11/box.hpp"
#include "platform/x11/clients.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/monitors.hpp"
#include "platform/x11/window_facts.hpp"

namespace tessmar::platform::x11 {

// The eventfd is non-blocking so that a waiter who finds the counter already drained by another
// thread returns from read at once. If its creation fails, wake_fd_ is negative and the waits run
// on the connection alone.
X11WindowServer::X11WindowServer(Session& session)
    : session_(session), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11WindowServer::~X11WindowServer() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

// The counter stays above zero until a wait reads it, so an interrupt sent just before a wait
// begins still ends that wait. Several interrupts before one read count as a single wake-up.
void X11WindowServer::interrupt_waits() {
  if (wake_fd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
}

bool X11WindowServer::wait_for_change(std::chrono::milliseconds timeout) {
  auto connection = session_.thread_connection();  // reads what arrived
  // Checked before polling: an event already read from the socket no longer makes the descriptor
  // readable, so poll could sleep through it.
  if (connection && connection->take_change()) return true;
  std::vector<pollfd> fds;
  if (wake_fd_ >= 0) fds.push_back({wake_fd_, POLLIN, 0});
  if (connection && !connection->dead()) fds.push_back({connection->fd(), POLLIN, 0});
  if (fds.empty()) return false;
  // A negative timeout becomes 0 and polls once instead of waiting for ever, which is what poll
  // does with a negative value. The upper bound of one day, 86,400,000 ms, fits an int.
  const int ms = static_cast<int>(std::clamp<std::int64_t>(timeout.count(), 0, 24 * 3600 * 1000));
  if (::poll(fds.data(), fds.size(), ms) <= 0) return false;
  // The eventfd, when there is one, is pushed first, so fds[0] is the connection's entry only when
  // wake_fd_ is negative; hence both tests.
  if (wake_fd_ >= 0 && (fds[0].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] auto read = ::read(wake_fd_, &count, sizeof count);
    return true;
  }
  if (!connection) return false;
  connection->refresh();
  // The socket also becomes readable for traffic that is no change, so false can come back before
  // the timeout has run out.
  return connection->take_change();
}

bool X11WindowServer::wait_for_focus_change(std::chrono::milliseconds timeout) {
  auto connection = session_.thread_connection();  // reads what arrived
  if (!connection) return false;
  // A focus change already read is reported even when the timeout is zero or negative.
  if (connection->take_focus_change()) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Rounded up so that a remainder of 0.4 ms still waits 1 ms; rounding down would give 0 and
    // end the wait before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || connection->dead()) return false;
    std::vector<pollfd> fds;
    if (wake_fd_ >= 0) fds.push_back({wake_fd_, POLLIN, 0});
    fds.push_back({connection->fd(), POLLIN, 0});
    const int ms = static_cast<int>(std::min<std::int64_t>(left.count(), 24 * 3600 * 1000));
    // A timeout and a poll cut short by a signal both return to the deadline check, which alone
    // decides whether time is up. A wait longer than a day continues in further rounds.
    if (::poll(fds.data(), fds.size(), ms) <= 0) continue;
    if (wake_fd_ >= 0 && (fds[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] auto read = ::read(wake_fd_, &count, sizeof count);
      return true;
    }
    // Other changes are kept for wait_for_change.
    connection->refresh();
    if (connection->take_focus_change()) return true;
  }
}

std::vector<Window> X11WindowServer::clients_of(const Connection& c, const std::vector<Window>& children) {
  if (window_manager_running(c)) return stacking_clients(c);
  // The atomic exchange lets just one thread see false, so concurrent callers cannot log the
  // message twice.
  if (!said_no_manager_.exchange(true)) {
    log::info(log::targets::kX11, "no window manager is running: windows are ordered as the X server stacks them");
  }
  const auto overlays = session_.overlays();
  c.discard_queued_events();
  // Reads the unknown children in one batch; the loop's current_facts calls then mostly find them
  // in the cache instead of making round trips for each child.
  read_new_facts(c, children, true);
  std::vector<Window> clients;
  for (Window child : children) {
    // Overlays are placed separately by window_list; counted as clients too, they would be listed
    // twice.
    if (overlays.contains(child)) continue;
    const WindowFacts* facts = current_facts(c, child, true, FactsNeed::Placement);
    if (facts != nullptr && facts->viewable && !facts->override_redirect) clients.push_back(child);
  }
  return clients;
}

namespace {

// X reports width and height without the border, while x and y are the border's outer corner. A
// width of 100 with a border of 2 therefore covers 104 pixels.
Box frame_box(const WindowFacts& facts) {
  return {facts.x, facts.y, facts.width + 2 * facts.border_width, facts.height + 2 * facts.border_width};
}

}  // namespace

// Climbs from the overlay and stops at the first window it may not pass. With children {D, O, A,
// P, B} from the bottom, where patch P of overlay O dims A and B overlaps O unpatched, index 1
// gives 2: A is passed thanks to P, P is skipped as the program's own, and B ends the climb.
std::size_t dimming_place(const Connection& c, const std::vector<Window>& children, std::size_t index,
                          const std::unordered_set<Window>& own, const Session::Placement& placement,
                          const std::vector<const WindowFacts*>& client_facts,
                          const std::unordered_map<Window, std::size_t>& client_of_frame) {
  const Window overlay = children[index];
  const WindowFacts* self = current_facts(c, overlay, true, FactsNeed::Placement);
  if (self == nullptr) return index;
  const Box box = frame_box(*self);
  const auto sibling = placement.sibling_of_overlay.find(overlay);
  const Window stop = sibling != placement.sibling_of_overlay.end() ? sibling->second : None;
  std::size_t at = index;
  for (std::size_t j = index + 1; j < children.size(); ++j) {
    const Window child = children[j];
    if (own.contains(child)) continue;
    if (child == stop) break;
    const WindowFacts* facts = nullptr;
    // A managed window is remembered under its client id, not its frame's, so a frame is turned
    // into its client to reuse the facts already read.
    if (auto client = client_of_frame.find(child); client != client_of_frame.end()) {
      facts = client_facts[client->second];
    } else {
      facts = current_facts(c, child, true, FactsNeed::Placement);
    }
    bool passed = facts == nullptr || !facts->viewable || intersection(frame_box(*facts), box).empty();
    // Looks only at the unbroken run of the program's own windows directly above the child; a
    // patch beyond another program's window does not count. The patch must belong to this overlay
    // and dim this very child.
    for (std::size_t k = j + 1; !passed && k < children.size() && own.contains(children[k]); ++k) {
      const auto patch = placement.patches.find(children[k]);
      passed = patch != placement.patches.end() && patch->second.overlay == overlay && patch->second.dims == child;
    }
    if (!passed) break;
    at = j;
  }
  return at;
}

std::vector<WindowRow> X11WindowServer::window_list(std::uint32_t options, std::uint32_t /*relative_to*/) {
  auto connection = session_.thread_connection();
  if (!connection) return {};
  const Connection& c = *connection;
  ErrorTrap trap(c.display());
  // The list that follows reflects every change the connection read so far.
  (void)c.take_change();

  std::vector<Window> children = root_children(c);
  const std::vector<Window> clients = clients_of(c, children);
  const Origin origin = primary_origin(c);
  const auto overlays = session_.overlays();
  // Every event sent before the replies above is queued now: the cache
  // learns of each change made before this list was asked for.
  c.discard_queued_events();
  // Those events may have restacked the root's children (the manager
  // raises a window, then names the new stacking): the overlays are placed
  // by the order that goes with the manager's list just read, from the
  // cache those events kept current.
  children = root_children(c);
  WindowCache& cache = c.window_cache();

  // The root's other children are kept too: the overlays' placement reads them.
  std::unordered_set<Window> listed(clients.begin(), clients.end());
  listed.insert(children.begin(), children.end());
  // Pruned before the pointers below are collected, because forgetting an entry would leave a
  // pointer to it dangling.
  cache.keep_only(listed);

  // The program's own windows are listed by where they stand; their names
  // are the program's.
  auto facts_of = [&](Window window, bool overlay) {
    return current_facts(c, window, overlay, overlay ? FactsNeed::Placement : FactsNeed::All);
  };

  read_new_facts(c, clients, false);
  // Runs parallel to clients, with nullptr for a window that is gone, so that one index serves
  // clients, client_facts and above alike.
  std::vector<const WindowFacts*> client_facts(clients.size(), nullptr);
  std::unordered_map<Window, std::size_t> client_of_frame;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    client_facts[i] = facts_of(clients[i], false);
    // emplace keeps the first entry, so if two clients share a frame, the lower one in the
    // stacking stands for it.
    if (client_facts[i] != nullptr) client_of_frame.emplace(client_facts[i]->frame, i);
  }

  // The nearest managed window at or below each of the root's children.
  std::vector<std::optional<std::size_t>> client_at(children.size());
  // Carried upwards from child to child. For children {A, O, B} with A as client 0 and B as client
  // 1, client_at becomes {0, 0, 1}; children below the first managed frame keep no value.
  std::optional<std::size_t> last_client;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (auto found = client_of_frame.find(children[i]); found != client_of_frame.end()) last_client = found->second;
    client_at[i] = last_client;
  }

  // Each overlay sits above the nearest managed frame below the place it
  // dims from (see dimming_place), or below every managed window.
  const Session::Placement placement = session_.placement();
  // Overlays that land on the same client are appended in the order of the root's children, which
  // keeps their stacking among themselves.
  std::vector<std::vector<Window>> above(clients.size());
  std::vector<Window> below_all;
  for (std::size_t i = 0; i < children.size(); ++i) {
    // Patches are not listed: they stand in for their overlay.
    if (!overlays.contains(children[i]) || placement.patches.contains(children[i])) continue;
    const std::size_t at = dimming_place(c, children, i, overlays, placement, client_facts, client_of_frame);
    (client_at[at] ? above[*client_at[at]] : below_all).push_back(children[i]);
  }

  struct Listed {
    Window window;
    const WindowFacts* facts;
  };
  std::vector<Listed> bottom_to_top;
  // An overlay whose facts can no longer be read is dropped here.
  auto add_overlays = [&](const std::vector<Window>& windows) {
    for (Window overlay : windows) {
      if (const WindowFacts* facts = facts_of(overlay, true)) bottom_to_top.push_back({overlay, facts});
    }
  };
  add_overlays(below_all);
  // Each client is followed by the overlays above it: clients {A, B} with O above A give A, O, B,
  // which the reversed loop below turns into rows B, O, A.
  for (std::size_t i = 0; i < clients.size(); ++i) {
    if (client_facts[i] != nullptr) bottom_to_top.push_back({clients[i], client_facts[i]});
    add_overlays(above[i]);
  }

  const bool on_screen_only = (options & kWindowListOptionOnScreenOnly) != 0;
  const bool exclude_desktop = (options & kWindowListExcludeDesktopElements) != 0;
  std::vector<WindowRow> rows;
  rows.reserve(bottom_to_top.size());
  for (auto it = bottom_to_top.rbegin(); it != bottom_to_top.rend(); ++it) {
    const WindowFacts& facts = *it->facts;
    if (on_screen_only && (!facts.viewable || facts.hidden)) continue;
    if (exclude_desktop && facts.layer == kLayerDesktop) continue;
    WindowRow row;
    row.number = static_cast<std::int64_t>(it->window);
    // Root coordinates are shifted by the primary monitor's origin: with that at (1920, 0), a
    // frame at (2000, 50) is listed at (80, 50). Windows left of or above it get negative
    // coordinates.
    row.bounds = core::displays::Rect{static_cast<double>(facts.x - origin.x), static_cast<double>(facts.y - origin.y),
                                      static_cast<double>(facts.width + 2 * facts.border_width),
                                      static_cast<double>(facts.height + 2 * facts.border_width)};
    row.owner_pid = facts.pid;
    row.owner_name = facts.owner_name;
    row.layer = facts.layer;
    rows.push_back(std::move(row));
  }
  return rows;
}

// -1 stands for every case without an answer: no connection, no active window, a window that is
// gone, or one whose owner is unknown.
std::int32_t X11WindowServer::frontmost_pid() {
  auto connection = session_.thread_connection();
  if (!connection) return -1;
  ErrorTrap trap(connection->display());
  auto active = active_window(*connection);
  if (!active) return -1;
  // Known already, unless the window is new to this connection or changed.
  connection->discard_queued_events();
  // Placement is enough because only the pid is used, which saves reading a changed name again.
  const WindowFacts* facts = current_facts(*connection, *active, false, FactsNeed::Placement);
  if (facts == nullptr) {
    // The manager names a window that is gone: asked about once, not on every look.
    if (connection->caches_root_properties()) connection->root_cache().active_gone(*active);
    return -1;
  }
  return facts->pid ? static_cast<std::int32_t>(*facts->pid) : -1;
}

std::int32_t X11WindowServer::own_pid() { return static_cast<std::int32_t>(::getpid()); }

}  // namespace tessmar::platform::x11
