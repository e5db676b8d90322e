#include "platform/x11/window_server.hpp"

#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "platform/x11/clients.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/monitors.hpp"

namespace tessmar::platform::x11 {
namespace {

struct Listed {
  Window window;
  Window top_level;  // the frame, or the window itself
};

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

}  // namespace

std::vector<WindowRow> X11WindowServer::window_list(std::uint32_t options, std::uint32_t /*relative_to*/) {
  auto connection = session_.thread_connection();
  if (!connection) return {};
  const Connection& c = *connection;
  Display* display = c.display();
  ErrorTrap trap(display);

  const std::vector<Window> clients = stacking_clients(c);
  const auto overlays = session_.overlays();
  const Origin origin = primary_origin(c);

  std::vector<Window> frames(clients.size(), None);
  std::unordered_map<Window, std::size_t> client_of_frame;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    frames[i] = top_level_of(c, clients[i]);
    if (frames[i] != None) client_of_frame.emplace(frames[i], i);
  }

  // Each overlay sits above the nearest managed frame below it in the root's
  // children (bottom to top), or below every managed window.
  std::vector<std::vector<Window>> above(clients.size());
  std::vector<Window> below_all;
  std::optional<std::size_t> last_client;
  for (Window child : root_children(c)) {
    if (auto found = client_of_frame.find(child); found != client_of_frame.end()) {
      last_client = found->second;
    } else if (overlays.contains(child)) {
      (last_client ? above[*last_client] : below_all).push_back(child);
    }
  }

  std::vector<Listed> bottom_to_top;
  for (Window overlay : below_all) bottom_to_top.push_back({overlay, overlay});
  for (std::size_t i = 0; i < clients.size(); ++i) {
    if (frames[i] != None) bottom_to_top.push_back({clients[i], frames[i]});
    for (Window overlay : above[i]) bottom_to_top.push_back({overlay, overlay});
  }

  const bool on_screen_only = (options & kWindowListOptionOnScreenOnly) != 0;
  const bool exclude_desktop = (options & kWindowListExcludeDesktopElements) != 0;
  std::vector<WindowRow> rows;
  rows.reserve(bottom_to_top.size());
  for (auto it = bottom_to_top.rbegin(); it != bottom_to_top.rend(); ++it) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, it->window, &attributes) == 0) continue;
    if (on_screen_only) {
      if (attributes.map_state != IsViewable) continue;
      if (has_wm_state(c, it->window, c.atoms().state_hidden)) continue;
    }
    const std::int64_t layer = window_layer(c, it->window);
    if (exclude_desktop && layer == kLayerDesktop) continue;
    XWindowAttributes frame{};
    if (it->top_level == it->window) {
      frame = attributes;
    } else if (XGetWindowAttributes(display, it->top_level, &frame) == 0) {
      continue;
    }
    WindowRow row;
    row.number = static_cast<std::int64_t>(it->window);
    row.bounds = core::displays::Rect{static_cast<double>(frame.x - origin.x), static_cast<double>(frame.y - origin.y),
                                      static_cast<double>(frame.width + 2 * frame.border_width),
                                      static_cast<double>(frame.height + 2 * frame.border_width)};
    row.owner_pid = window_pid(c, it->window);
    row.owner_name = window_owner_name(c, it->window);
    row.layer = layer;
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
  auto pid = window_pid(*connection, *active);
  return pid ? static_cast<std::int32_t>(*pid) : -1;
}

std::int32_t X11WindowServer::own_pid() { return static_cast<std::int32_t>(::getpid()); }

}  // namespace tessmar::platform::x11
