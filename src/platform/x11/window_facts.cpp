#include "platform/x11/window_facts.hpp"

#include <X11/Xatom.h>

#include "platform/x11/clients.hpp"
#include "platform/x11/properties.hpp"

namespace tessmar::platform::x11 {
namespace {

// The owner's name: the class part of WM_CLASS, else _NET_WM_NAME, else WM_NAME.
void read_name(const Connection& c, Window window, WindowFacts& facts) {
  Display* display = c.display();
  facts.owner_name.reset();
  facts.name_from_class = false;
  if (auto wm_class = read_wm_class(display, window); wm_class && !wm_class->second.empty()) {
    facts.owner_name = wm_class->second;
    facts.name_from_class = true;
  } else if (auto title = read_text(display, window, c.atoms().net_wm_name, c.atoms().utf8_string);
             title && !title->empty()) {
    facts.owner_name = std::move(title);
  } else if (auto name = read_text(display, window, XA_WM_NAME, XA_STRING); name && !name->empty()) {
    facts.owner_name = std::move(name);
  }
}

// The states the backend follows, from one read of _NET_WM_STATE.
void read_states(const Connection& c, Window window, WindowFacts& facts) {
  facts.hidden = false;
  facts.kept_below = false;
  auto states = read_card32(c.display(), window, c.atoms().net_wm_state, XA_ATOM, 64);
  if (!states) return;
  for (std::uint32_t state : *states) {
    facts.hidden = facts.hidden || state == c.atoms().state_hidden;
    facts.kept_below = facts.kept_below || state == c.atoms().state_below;
  }
}

// Reads what the list shows of `window` and asks for the events that tell of its changes. Nothing when
// the window is gone.
std::optional<WindowFacts> read_facts(const Connection& c, Window window, bool top_level) {
  Display* display = c.display();

  // Selected before anything is read, so no change after the reads goes
  // unnoticed.
  XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask | FocusChangeMask);
  WindowFacts facts;
  facts.frame = top_level ? window : top_level_of(c, window);
  if (facts.frame == None) return std::nullopt;
  if (facts.frame != window) XSelectInput(display, facts.frame, StructureNotifyMask);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  facts.viewable = attributes.map_state == IsViewable;
  facts.override_redirect = attributes.override_redirect != 0;
  facts.argb = attributes.depth == 32;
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
  read_states(c, window, facts);
  facts.layer = window_layer(c, window);
  facts.pid = window_pid(c, window);
  read_name(c, window, facts);
  return facts;
}

}  // namespace

const WindowFacts* current_facts(const Connection& connection, Window window, bool top_level, FactsNeed need) {
  WindowCache& cache = connection.window_cache();
  if (const WindowFacts* facts = cache.fresh(window)) return facts;
  if (connection.dead() || window == None) return nullptr;
  // Only the name or the state changed (the manager sets them as the focus
  // moves): those alone are read again, the name only when it is needed.
  if (WindowFacts* facts = cache.partly_stale(window)) {
    if (facts->name_stale && need == FactsNeed::All) {
      read_name(connection, window, *facts);
      facts->name_stale = false;
    }
    if (facts->state_stale) read_states(connection, window, *facts);
    facts->state_stale = false;
    return facts;
  }
  auto read = read_facts(connection, window, top_level);
  if (!read) return nullptr;
  cache.store(window, std::move(*read));
  return cache.fresh(window);
}

std::optional<std::int64_t> owner_pid(const Connection& connection, Window window) {
  if (const WindowFacts* facts = connection.window_cache().placed(window)) return facts->pid;
  return window_pid(connection, window);
}

}  // namespace tessmar::platform::x11
