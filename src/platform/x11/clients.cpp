/*
 * Answers questions about windows from their properties, the window tree and the X-Resource
 * extension, and asks for windows to be raised. Lookups on the root share the connection's
 * RootCache where the connection follows the root: they note the serial of the coming request,
 * read, take in the queued events, and store the answer only if that serial still holds against
 * the last change noted. stacking_clients reorders its cached list by root_children and falls back
 * to mapped_clients, while active_window and ask_to_raise first ask window_manager_running,
 * because both act differently without a manager. On a dead connection the public functions that
 * take one return at once.
 */
#include "platform/x11/clients.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/x11/errors.hpp"
#include "platform/x11/properties.hpp"
#include "platform/x11/window_cache.hpp"

namespace tessmar::platform::x11 {
namespace {

// An absent property and an empty list both come out as an empty vector, so a caller that must
// tell them apart has to test the optional first, as root_list does.
std::vector<Window> to_windows(const std::optional<std::vector<std::uint32_t>>& values) {
  std::vector<Window> windows;
  if (!values) return windows;
  windows.reserve(values->size());
  for (std::uint32_t v : *values) {
    // None is no window, so such entries are dropped and the result may be shorter than the
    // property.
    if (v != None) windows.push_back(v);
  }
  return windows;
}

// A root list property (nothing when absent), through the root cache when
// the connection keeps one.
std::optional<std::vector<Window>> root_list(const Connection& connection, Atom property,
                                             std::optional<std::optional<std::vector<Window>>> RootCache::*slot,
                                             unsigned long RootCache::Changes::*changed) {
  // The slot has two levels of optional: the outer one is empty while nothing is cached, the inner
  // one is empty when the property was read and found absent. A missing property is thus
  // remembered too and costs no second read.
  if (connection.tracks_root()) {
    if (const auto& cached = connection.root_cache().*slot) return *cached;
  }
  // Taken before the read, so that a change noted while the reply is on its way can be told from
  // one the reply already includes.
  const unsigned long request = NextRequest(connection.display());
  auto values = read_card32(connection.display(), connection.root(), property, XA_WINDOW);
  std::optional<std::vector<Window>> windows;
  if (values) windows = to_windows(values);
  if (connection.tracks_root()) {
    connection.discard_queued_events();  // older than the reply, or newer
    RootCache& cache = connection.root_cache();
    // When the list changed after the request, the reply is still returned but not stored, and the
    // next call reads again.
    if (RootCache::current_since(cache.changed_at.*changed, request)) cache.*slot = windows;
  }
  return windows;
}

// Follows the root's property to the window it names, then reads the same property there; both
// must give the same window. A leftover root property fails the second read, or finds another
// value if the id was reused. check_window is set as soon as the root names a window, even when
// the answer is false.
bool read_manager_running(const Connection& connection, Window& check_window) {
  const Atom check = connection.atoms().net_supporting_wm_check;
  auto named = read_card32_one(connection.display(), connection.root(), check, XA_WINDOW);
  if (!named || *named == None) return false;
  ErrorTrap trap(connection.display());  // the window may be gone
  // Its end tells that the manager went away.
  if (connection.caches_root_properties())
    XSelectInput(connection.display(), static_cast<Window>(*named), StructureNotifyMask);
  auto itself = read_card32_one(connection.display(), static_cast<Window>(*named), check, XA_WINDOW);
  check_window = static_cast<Window>(*named);
  return itself && *itself == *named;
}

}  // namespace

bool window_manager_running(const Connection& connection) {
  if (connection.dead()) return false;
  if (!connection.caches_root_properties()) {
    Window check = None;
    return read_manager_running(connection, check);
  }
  RootCache& cache = connection.root_cache();
  // The cached value is itself an optional bool, so a stored false is returned as well, without
  // asking the server again.
  if (cache.manager_running) return *cache.manager_running;
  Window check = None;
  // One serial covers both reads in read_manager_running: it is that of the first request, so a
  // change noted during either read counts against the answer.
  const unsigned long request = NextRequest(connection.display());
  const bool running = read_manager_running(connection, check);
  connection.discard_queued_events();
  if (RootCache::current_since(cache.changed_at.manager_running, request)) {
    cache.manager_running = running;
    cache.manager_check = check;
  }
  return running;
}

namespace {

// The clients in the order of their frames among the root's children, from
// what the connection knows; nothing when it does not know every frame.
std::optional<std::vector<Window>> in_children_order(const Connection& connection, const std::vector<Window>& clients) {
  const std::vector<Window> children = root_children(connection);
  // Maps each root child to its index from the bottom. With children {A, B, C} and clients framed
  // by C and A, the places are 2 and 0, so the client in A comes out first.
  std::unordered_map<Window, std::size_t> place;
  place.reserve(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) place.emplace(children[i], i);
  std::vector<std::pair<std::size_t, Window>> ordered;
  ordered.reserve(clients.size());
  for (Window client : clients) {
    const WindowFacts* facts = connection.window_cache().placed(client);
    // One client without a known frame spoils the whole order, so the caller gets nothing and
    // reads the property instead.
    if (facts == nullptr) return std::nullopt;
    auto at = place.find(facts->frame);
    if (at == place.end()) return std::nullopt;
    ordered.emplace_back(at->second, client);
  }
  // Stable, so clients that share a frame keep the order they had in the given list.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Window> out;
  out.reserve(ordered.size());
  for (const auto& [index, client] : ordered) out.push_back(client);
  return out;
}

}  // namespace

std::vector<Window> stacking_clients(const Connection& connection) {
  if (connection.dead()) return {};
  // Restacked only: the same clients, in their frames' new order, without
  // a round trip (the manager restacks on every change of focus).
  if (connection.tracks_root() && connection.root_cache().stacking_reordered) {
    RootCache& cache = connection.root_cache();
    std::optional<std::vector<Window>> reordered;
    if (cache.stacking_property && *cache.stacking_property) {
      // A copy, because in_children_order calls root_children, which may apply queued events to
      // the cache and replace or clear the list it would otherwise be walking.
      const std::vector<Window> known = **cache.stacking_property;
      reordered = in_children_order(connection, known);
    }
    // Reading the children may have taken in events that changed the list.
    if (reordered && cache.stacking_reordered && cache.stacking_property) {
      cache.stacking_property = std::move(reordered);
    } else {
      // Emptying the outer optional makes root_list below read the property afresh.
      cache.stacking_property.reset();
    }
    // Cleared in both cases: the list is now either in the new order or due to be read again.
    cache.stacking_reordered = false;
  }
  auto stacking = root_list(connection, connection.atoms().net_client_list_stacking, &RootCache::stacking_property,
                            &RootCache::Changes::stacking_property);
  if (stacking) return *stacking;
  return mapped_clients(connection);
}

std::vector<Window> root_children(const Connection& connection) {
  std::vector<Window> out;
  if (connection.dead()) return out;
  if (connection.tracks_root()) {
    // The cache's own list is used while it is current; otherwise the tree is queried.
    if (auto current = connection.root_cache().current_children()) return std::move(*current);
  }
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  const unsigned long request = NextRequest(connection.display());
  const Status status = XQueryTree(connection.display(), connection.root(), &root, &parent, &children, &count);
  XMemory<Window> held(children);
  if (status == 0) return out;
  out.assign(children, children + count);
  if (connection.tracks_root()) {
    connection.discard_queued_events();  // older than the reply, or newer
    RootCache& cache = connection.root_cache();
    // The server handles the requests of one connection in order, so this reply was made after the
    // restacks requested before it were processed.
    cache.confirm_restacks_before(request);
    if (RootCache::current_since(cache.changed_at.children, request)) cache.children = out;
    // The cache may already include events newer than the reply, so its list is preferred to the
    // raw one when it is current.
    if (auto current = cache.current_children()) return std::move(*current);
  }
  return out;
}

std::vector<Window> mapped_clients(const Connection& connection) {
  if (connection.dead()) return {};
  return root_list(connection, connection.atoms().net_client_list, &RootCache::client_list,
                   &RootCache::Changes::client_list)
      .value_or(std::vector<Window>{});
}

Window top_level_of(const Connection& connection, Window window) {
  if (connection.dead() || window == None) return None;
  Display* display = connection.display();
  Window current = window;
  // Climbs one parent per round trip. For a client inside a frame, the first query gives the frame
  // as parent and the second gives the root, so the frame is returned. The bound lets a window up
  // to 16 levels below the root be resolved; a deeper one gives None.
  for (int depth = 0; depth < 16; ++depth) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, current, &root, &parent, &children, &count) == 0) return None;
    const XMemory<Window> held_children(children);
    if (parent == None) return current == root ? None : current;
    if (parent == root) return current;
    current = parent;
  }
  return None;
}

std::optional<std::int64_t> window_pid(const Connection& connection, Window window) {
  if (connection.dead() || window == None) return std::nullopt;
  // A _NET_WM_PID of 0 counts as absent, and the X-Resource lookup decides.
  if (auto pid = read_card32_one(connection.display(), window, connection.atoms().net_wm_pid, XA_CARDINAL);
      pid && *pid > 0) {
    return static_cast<std::int64_t>(*pid);
  }
  return resource_owner_pid(connection, window);
}

std::optional<std::int64_t> resource_owner_pid(const Connection& connection, Window window) {
  if (connection.dead() || window == None) return std::nullopt;
  Display* display = connection.display();
  int event_base = 0;
  int error_base = 0;
  if (!XResQueryExtension(display, &event_base, &error_base)) return std::nullopt;
  XResClientIdSpec window_spec{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* values = nullptr;
  // The window may be gone by the time the server looks it up, which raises an X error rather than
  // only a failed status.
  ErrorTrap trap(display);
  if (XResQueryClientIds(display, 1, &window_spec, &count, &values) != Success) return std::nullopt;
  std::optional<std::int64_t> result;
  for (long i = 0; i < count; ++i) {
    // Gives -1 for an entry that carries no process id, hence the test for a positive value.
    const pid_t pid = XResGetClientPid(&values[i]);
    if (pid > 0) {
      result = pid;
      break;
    }
  }
  XResClientIdsDestroy(count, values);
  return result;
}

std::optional<std::string> window_owner_name(const Connection& connection, Window window) {
  if (connection.dead() || window == None) return std::nullopt;
  Display* display = connection.display();
  // An empty class or name counts as missing, so the search goes on to the next source.
  if (auto wm_class = read_wm_class(display, window); wm_class && !wm_class->second.empty()) return wm_class->second;
  const Atoms& a = connection.atoms();
  if (auto name = read_text(display, window, a.net_wm_name, a.utf8_string); name && !name->empty()) return name;
  if (auto name = read_text(display, window, XA_WM_NAME, XA_STRING); name && !name->empty()) return name;
  return std::nullopt;
}

std::int64_t window_layer(const Connection& connection, Window window) {
  if (connection.dead()) return kLayerNormal;
  auto types = read_card32(connection.display(), window, connection.atoms().net_wm_window_type, XA_ATOM, 32);
  if (!types) return kLayerNormal;
  return layer_of_types(connection.atoms(), *types);
}

std::int64_t layer_of_types(const Atoms& a, const std::vector<std::uint32_t>& types) {
  // The property lists types in the client's order of preference, so the first known one decides
  // and unknown ones are skipped: {unknown, dock, normal} gives 20, not 0.
  for (std::uint32_t type : types) {
    if (type == a.type_normal || type == a.type_dialog || type == a.type_splash) return kLayerNormal;
    if (type == a.type_desktop) return kLayerDesktop;
    if (type == a.type_dock) return kLayerDock;
    if (type == a.type_notification) return kLayerNotification;
    if (type == a.type_on_screen_display) return kLayerOnScreenDisplay;
    if (type == a.type_utility || type == a.type_toolbar || type == a.type_menu) return kLayerFloating;
    if (type == a.type_dropdown_menu || type == a.type_popup_menu || type == a.type_tooltip || type == a.type_combo ||
        type == a.type_dnd) {
      return kLayerPopUpMenu;
    }
  }
  return kLayerNormal;
}

bool has_wm_state(const Connection& connection, Window window, Atom state) {
  if (connection.dead()) return false;
  auto states = read_card32(connection.display(), window, connection.atoms().net_wm_state, XA_ATOM, 64);
  if (!states) return false;
  for (std::uint32_t s : *states) {
    if (s == state) return true;
  }
  return false;
}

void ask_to_raise(const Connection& connection, Window client) {
  if (connection.dead() || client == None) return;
  Display* display = connection.display();
  if (!window_manager_running(connection)) {
    // Nobody redirects the request.
    XRaiseWindow(display, client);
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = client;
  event.xclient.message_type = connection.atoms().net_restack_window;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // source indication: a pager, which managers obey
  // No sibling: the window is to go above the whole stack, not above one given window.
  event.xclient.data.l[1] = None;
  event.xclient.data.l[2] = kStackAbove;
  // The message goes to the root with the two masks a window manager selects there, which is how
  // it receives requests from other clients.
  XSendEvent(display, connection.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

std::optional<Window> active_window(const Connection& connection) {
  if (connection.dead()) return std::nullopt;
  if (!window_manager_running(connection)) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(connection.display(), &focus, &revert);
    // With PointerRoot the focus follows the pointer's screen, so no single window holds it.
    if (focus == None || focus == PointerRoot || focus == connection.root()) return std::nullopt;
    const Window top = top_level_of(connection, focus);
    if (top == None) return std::nullopt;
    return top;
  }
  // The client that took the focus, until the manager names an active
  // window after it; a None the manager names meanwhile does not count.
  if (connection.tracks_root()) {
    const RootCache& cache = connection.root_cache();
    if (cache.focus != None && !cache.active_changed_since_focus) return cache.focus;
  }
  // Empty means not read yet, while a stored None means the property was read and names no window.
  std::optional<Window> cached = connection.caches_root_properties() ? connection.root_cache().active : std::nullopt;
  if (!cached) {
    const unsigned long request = NextRequest(connection.display());
    auto active =
        read_card32_one(connection.display(), connection.root(), connection.atoms().net_active_window, XA_WINDOW);
    // An absent property is turned into None, so from here on the optional holds a value and can
    // be dereferenced.
    cached = active ? static_cast<Window>(*active) : None;
    if (connection.caches_root_properties()) {
      connection.discard_queued_events();
      RootCache& cache = connection.root_cache();
      if (RootCache::current_since(cache.changed_at.active, request)) cache.active = cached;
    }
  }
  // Events read with the reply may have moved the focus.
  const Window now_focus = connection.tracks_root() ? connection.root_cache().focus : None;
  // The focus also wins over a None from the manager: if window W took the focus and the manager
  // then named None, the early return above is passed over, but W is returned here.
  if (now_focus != None && (!connection.root_cache().active_changed_since_focus || *cached == None)) return now_focus;
  if (*cached == None) return std::nullopt;
  return *cached;
}

}  // namespace tessmar::platform::x11
