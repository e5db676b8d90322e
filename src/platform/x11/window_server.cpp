#include "platform/x11/window_server.hpp"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/x11/clients.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/monitors.hpp"
#include "platform/x11/properties.hpp"

namespace tessmar::platform::x11 {
namespace {

std::vector<Window> root_children(const Connection& connection) {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> out;
  if (XQueryTree(connection.display(), connection.root(), &root, &parent, &children, &count) == 0) return out;
  out.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return out;
}

// Reads what the list shows of `window` (top-level: itself for an overlay,
// else found) and asks for the events that tell of its changes. Nothing when
// the window is gone.
std::optional<WindowFacts> read_facts(const Connection& c, Window window, bool overlay) {
  Display* display = c.display();
  // Selected before anything is read, so no change after the reads goes
  // unnoticed.
  XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
  WindowFacts facts;
  facts.frame = overlay ? window : top_level_of(c, window);
  if (facts.frame == None) return std::nullopt;
  if (facts.frame != window) XSelectInput(display, facts.frame, StructureNotifyMask);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  facts.viewable = attributes.map_state == IsViewable;
  if (facts.frame == window) {
    facts.x = attributes.x;
    facts.y = attributes.y;
    facts.width = attributes.width;
    facts.height = attributes.height;
    facts.border_width = attributes.border_width;
  } else {
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(display, facts.frame, &root, &x, &y, &width, &height, &border, &depth) == 0) return std::nullopt;
    facts.x = x;
    facts.y = y;
    facts.width = static_cast<int>(width);
    facts.height = static_cast<int>(height);
    facts.border_width = static_cast<int>(border);
  }
  facts.hidden = has_wm_state(c, window, c.atoms().state_hidden);
  facts.layer = window_layer(c, window);
  facts.pid = window_pid(c, window);
  if (auto wm_class = read_wm_class(display, window); wm_class && !wm_class->second.empty()) {
    facts.owner_name = wm_class->second;
    facts.name_from_class = true;
  } else if (auto title = read_text(display, window, c.atoms().net_wm_name, c.atoms().utf8_string);
             title && !title->empty()) {
    facts.owner_name = std::move(title);
  } else if (auto name = read_text(display, window, XA_WM_NAME, XA_STRING); name && !name->empty()) {
    facts.owner_name = std::move(name);
  }
  return facts;
}

}  // namespace

std::vector<WindowRow> X11WindowServer::window_list(std::uint32_t options, std::uint32_t /*relative_to*/) {
  auto connection = session_.thread_connection();
  if (!connection) return {};
  const Connection& c = *connection;
  ErrorTrap trap(c.display());

  const std::vector<Window> clients = stacking_clients(c);
  const std::vector<Window> children = root_children(c);
  const Origin origin = primary_origin(c);
  const auto overlays = session_.overlays();
  // Every event sent before the replies above is queued now: the cache
  // learns of each change made before this list was asked for.
  c.discard_queued_events();
  WindowCache& cache = c.window_cache();

  std::unordered_set<Window> listed(clients.begin(), clients.end());
  for (Window child : children) {
    if (overlays.contains(child)) listed.insert(child);
  }
  cache.keep_only(listed);

  auto facts_of = [&](Window window, bool overlay) -> const WindowFacts* {
    if (const WindowFacts* facts = cache.fresh(window)) return facts;
    auto read = read_facts(c, window, overlay);
    if (!read) return nullptr;
    cache.store(window, std::move(*read));
    return cache.fresh(window);
  };

  std::vector<const WindowFacts*> client_facts(clients.size(), nullptr);
  std::unordered_map<Window, std::size_t> client_of_frame;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    client_facts[i] = facts_of(clients[i], false);
    if (client_facts[i] != nullptr) client_of_frame.emplace(client_facts[i]->frame, i);
  }

  // Each overlay sits above the nearest managed frame below it in the root's
  // children (bottom to top), or below every managed window.
  std::vector<std::vector<Window>> above(clients.size());
  std::vector<Window> below_all;
  std::optional<std::size_t> last_client;
  for (Window child : children) {
    if (auto found = client_of_frame.find(child); found != client_of_frame.end()) {
      last_client = found->second;
    } else if (overlays.contains(child)) {
      (last_client ? above[*last_client] : below_all).push_back(child);
    }
  }

  struct Listed {
    Window window;
    const WindowFacts* facts;
  };
  std::vector<Listed> bottom_to_top;
  auto add_overlays = [&](const std::vector<Window>& windows) {
    for (Window overlay : windows) {
      if (const WindowFacts* facts = facts_of(overlay, true)) bottom_to_top.push_back({overlay, facts});
    }
  };
  add_overlays(below_all);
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

std::int32_t X11WindowServer::frontmost_pid() {
  auto connection = session_.thread_connection();
  if (!connection) return -1;
  ErrorTrap trap(connection->display());
  auto active = active_window(*connection);
  if (!active) return -1;
  // The listed windows' owners are known already.
  connection->discard_queued_events();
  std::optional<std::int64_t> pid;
  if (const WindowFacts* facts = connection->window_cache().fresh(*active)) {
    pid = facts->pid;
  } else {
    pid = window_pid(*connection, *active);
  }
  return pid ? static_cast<std::int32_t>(*pid) : -1;
}

std::int32_t X11WindowServer::own_pid() { return static_cast<std::int32_t>(::getpid()); }

}  // namespace tessmar::platform::x11
