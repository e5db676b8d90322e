#include "platform/x11/window_facts.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <utility>

#include "platform/x11/clients.hpp"
#include "platform/x11/properties.hpp"

namespace tessmar::platform::x11 {
namespace {

// The owner's name from what the window holds: the class part of WM_CLASS,
// else _NET_WM_NAME, else WM_NAME.
void choose_name(const std::optional<std::pair<std::string, std::string>>& wm_class,
                 const std::optional<std::string>& title, const std::optional<std::string>& name, WindowFacts& facts) {
  facts.owner_name.reset();
  facts.name_from_class = false;
  if (wm_class && !wm_class->second.empty()) {
    facts.owner_name = wm_class->second;
    facts.name_from_class = true;
  } else if (title && !title->empty()) {
    facts.owner_name = title;
  } else if (name && !name->empty()) {
    facts.owner_name = name;
  }
}

// The owner's name alone, read again: each property only when the one
// before it names nothing.
void read_name(const Connection& c, Window window, WindowFacts& facts) {
  Display* display = c.display();
  if (auto wm_class = read_wm_class(display, window); wm_class && !wm_class->second.empty()) {
    choose_name(wm_class, std::nullopt, std::nullopt, facts);
  } else if (auto title = read_text(display, window, c.atoms().net_wm_name, c.atoms().utf8_string);
             title && !title->empty()) {
    choose_name(std::nullopt, title, std::nullopt, facts);
  } else {
    choose_name(std::nullopt, std::nullopt, read_text(display, window, XA_WM_NAME, XA_STRING), facts);
  }
}

// The states the backend follows, from the values of _NET_WM_STATE.
void note_states(const Atoms& atoms, const std::optional<std::vector<std::uint32_t>>& states, WindowFacts& facts) {
  facts.hidden = false;
  facts.kept_below = false;
  if (!states) return;
  for (std::uint32_t state : *states) {
    facts.hidden = facts.hidden || state == atoms.state_hidden;
    facts.kept_below = facts.kept_below || state == atoms.state_below;
  }
}

void read_states(const Connection& c, Window window, WindowFacts& facts) {
  note_states(c.atoms(), read_card32(c.display(), window, c.atoms().net_wm_state, XA_ATOM, 64), facts);
}

// A reply xcb allocated, freed with free().
struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The reply to the request of `cookie`; nothing when it failed (the window
// is gone: the error comes with the reply, not to the error handler).
template <class Reply, class Cookie, class Fetch>
XcbReply<Reply> take_reply(xcb_connection_t* xcb, Cookie cookie, Fetch fetch) {
  xcb_generic_error_t* error = nullptr;
  XcbReply<Reply> reply(fetch(xcb, cookie, &error));
  std::free(error);
  return reply;
}

XcbReply<xcb_get_property_reply_t> take_property(xcb_connection_t* xcb, xcb_get_property_cookie_t cookie) {
  return take_reply<xcb_get_property_reply_t>(xcb, cookie, xcb_get_property_reply);
}

// A format-32 property of `type` as unsigned 32-bit values, as read_card32 answers it.
std::optional<std::vector<std::uint32_t>> card32_of(const xcb_get_property_reply_t* reply, Atom type) {
  if (reply == nullptr || reply->type == None || reply->format != 32 || reply->type != type) return std::nullopt;
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
  const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(std::uint32_t);
  return std::vector<std::uint32_t>(values, values + count);
}

// A format-8 text property of `type`, as read_text answers it.
std::optional<std::string> text_of(const xcb_get_property_reply_t* reply, Atom type) {
  if (reply == nullptr || reply->type != type || reply->format != 8) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

xcb_get_property_cookie_t ask_property(xcb_connection_t* xcb, Window window, Atom property, Atom type,
                                       std::uint32_t length) {
  return xcb_get_property(xcb, 0, static_cast<xcb_window_t>(window), static_cast<xcb_atom_t>(property),
                          static_cast<xcb_atom_t>(type), 0, length);
}

// What is asked of one window, and what came back of it.
struct PendingFacts {
  Window window = None;
  Window ancestor = None;  // whose parent was asked for last
  xcb_void_cookie_t select{};        // the window's events
  xcb_void_cookie_t frame_select{};  // its frame's
  xcb_query_tree_cookie_t tree{};
  xcb_get_window_attributes_cookie_t attributes{};
  xcb_get_geometry_cookie_t geometry{};  // of the window: its depth, and where a top-level window stands
  xcb_get_geometry_cookie_t frame_geometry{};
  xcb_get_property_cookie_t state{};
  xcb_get_property_cookie_t type{};
  xcb_get_property_cookie_t pid{};
  xcb_get_property_cookie_t wm_class{};
  xcb_get_property_cookie_t net_name{};
  xcb_get_property_cookie_t name{};
  bool frame_known = false;
  bool gone = false;
  WindowFacts facts;

  bool in_frame() const { return facts.frame != window; }
};

// The events that tell of the window's changes are selected before anything
// is read, so that no change after the reads goes unnoticed; a window inside
// a frame is asked for its parent.
void ask_events_and_parent(xcb_connection_t* xcb, PendingFacts& p, bool top_level) {
  const auto window = static_cast<xcb_window_t>(p.window);
  const std::uint32_t events = PropertyChangeMask | StructureNotifyMask | FocusChangeMask;
  p.select = xcb_change_window_attributes_checked(xcb, window, XCB_CW_EVENT_MASK, &events);
  if (top_level) {
    p.facts.frame = p.window;
    p.frame_known = true;
  } else {
    p.ancestor = p.window;
    p.tree = xcb_query_tree(xcb, window);
  }
}

// All its facts, and where its frame (if any) stands, with the frame's events.
void ask_window_facts(const Connection& c, xcb_connection_t* xcb, PendingFacts& p) {
  if (p.gone) return;
  const auto window = static_cast<xcb_window_t>(p.window);
  p.attributes = xcb_get_window_attributes(xcb, window);
  p.geometry = xcb_get_geometry(xcb, window);
  const Atoms& a = c.atoms();
  p.state = ask_property(xcb, p.window, a.net_wm_state, XA_ATOM, 64);
  p.type = ask_property(xcb, p.window, a.net_wm_window_type, XA_ATOM, 32);
  p.pid = ask_property(xcb, p.window, a.net_wm_pid, XA_CARDINAL, 1);
  p.wm_class = ask_property(xcb, p.window, XA_WM_CLASS, XA_STRING, 4096);
  p.net_name = ask_property(xcb, p.window, a.net_wm_name, a.utf8_string, 4096);
  p.name = ask_property(xcb, p.window, XA_WM_NAME, XA_STRING, 4096);
  if (!p.in_frame()) return;
  const auto frame = static_cast<xcb_window_t>(p.facts.frame);
  const std::uint32_t frame_events = StructureNotifyMask;
  p.frame_select = xcb_change_window_attributes_checked(xcb, frame, XCB_CW_EVENT_MASK, &frame_events);
  p.frame_geometry = xcb_get_geometry(xcb, frame);
}

// Finds the frame of each window inside one (the root's child that holds
// it), climbing a level for all of them at once.
void find_frames(const Connection& c, xcb_connection_t* xcb, std::vector<PendingFacts>& pending) {
  constexpr int kMaxDepth = 16;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    bool climbing = false;
    for (PendingFacts& p : pending) {
      if (p.gone || p.frame_known) continue;
      auto tree = take_reply<xcb_query_tree_reply_t>(xcb, p.tree, xcb_query_tree_reply);
      if (!tree || tree->parent == None) {
        // Gone, or it is a root itself: no frame.
        p.gone = true;
      } else if (tree->parent == c.root()) {
        p.facts.frame = p.ancestor;
        p.frame_known = true;
      } else {
        p.ancestor = tree->parent;
        p.tree = xcb_query_tree(xcb, static_cast<xcb_window_t>(p.ancestor));
        climbing = depth + 1 < kMaxDepth;
        if (!climbing) xcb_discard_reply(xcb, p.tree.sequence);
      }
    }
    if (!climbing) break;
  }
  for (PendingFacts& p : pending) p.gone = p.gone || !p.frame_known;
}

// Whether the request of `cookie` went through; its error, if any, comes
// here and not to the error handler (a window gone is no fault).
bool request_ok(xcb_connection_t* xcb, xcb_void_cookie_t cookie) {
  if (cookie.sequence == 0) return true;
  xcb_generic_error_t* error = xcb_request_check(xcb, cookie);
  std::free(error);
  return error == nullptr;
}

// The replies of one window into its facts; false when it is gone.
bool take_window_facts(const Connection& c, xcb_connection_t* xcb, PendingFacts& p) {
  if (p.gone) return false;
  auto attributes = take_reply<xcb_get_window_attributes_reply_t>(xcb, p.attributes, xcb_get_window_attributes_reply);
  auto geometry = take_reply<xcb_get_geometry_reply_t>(xcb, p.geometry, xcb_get_geometry_reply);
  auto state = take_property(xcb, p.state);
  auto type = take_property(xcb, p.type);
  auto pid = take_property(xcb, p.pid);
  auto wm_class = take_property(xcb, p.wm_class);
  auto net_name = take_property(xcb, p.net_name);
  auto name = take_property(xcb, p.name);
  XcbReply<xcb_get_geometry_reply_t> frame_geometry;
  if (p.in_frame())
    frame_geometry = take_reply<xcb_get_geometry_reply_t>(xcb, p.frame_geometry, xcb_get_geometry_reply);
  if (!attributes || !geometry || (p.in_frame() && !frame_geometry)) return false;

  WindowFacts& facts = p.facts;
  facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  facts.override_redirect = attributes->override_redirect != 0;
  facts.argb = geometry->depth == 32;
  const xcb_get_geometry_reply_t& stands = p.in_frame() ? *frame_geometry : *geometry;
  facts.x = stands.x;
  facts.y = stands.y;
  facts.width = stands.width;
  facts.height = stands.height;
  facts.border_width = stands.border_width;
  const Atoms& a = c.atoms();
  note_states(a, card32_of(state.get(), XA_ATOM), facts);
  facts.layer = layer_of_types(a, card32_of(type.get(), XA_ATOM).value_or(std::vector<std::uint32_t>{}));
  if (auto values = card32_of(pid.get(), XA_CARDINAL); values && !values->empty() && values->front() > 0) {
    facts.pid = static_cast<std::int64_t>(values->front());
  } else {
    facts.pid = resource_owner_pid(c, p.window);
  }
  std::optional<std::pair<std::string, std::string>> klass;
  if (auto bytes = text_of(wm_class.get(), XA_STRING)) klass = split_wm_class(*bytes);
  choose_name(klass, text_of(net_name.get(), a.utf8_string), text_of(name.get(), XA_STRING), facts);
  return true;
}

}  // namespace

void read_new_facts(const Connection& connection, const std::vector<Window>& windows, bool top_level) {
  if (connection.dead()) return;
  WindowCache& cache = connection.window_cache();
  std::vector<PendingFacts> pending;
  std::unordered_set<Window> asked;
  for (Window window : windows) {
    if (window == None || cache.partly_stale(window) != nullptr || !asked.insert(window).second) continue;
    pending.emplace_back().window = window;
  }
  if (pending.empty()) return;
  // xcb keeps the replies it read ahead in a list that it searches from the
  // front, and a request without a reply (the selections) through all of
  // it. So the frames are found first, the replies taken in the order they
  // were asked for, and the selections checked last: each is found at
  // once. (Interleaved, 300 windows cost some ten milliseconds of searching.)
  xcb_connection_t* xcb = XGetXCBConnection(connection.display());
  for (PendingFacts& p : pending) ask_events_and_parent(xcb, p, top_level);
  find_frames(connection, xcb, pending);
  for (PendingFacts& p : pending) ask_window_facts(connection, xcb, p);
  std::vector<bool> read(pending.size());
  for (std::size_t k = 0; k < pending.size(); ++k) read[k] = take_window_facts(connection, xcb, pending[k]);
  for (std::size_t k = 0; k < pending.size(); ++k) {
    PendingFacts& p = pending[k];
    const bool window_selected = request_ok(xcb, p.select);
    const bool frame_selected = request_ok(xcb, p.frame_select);  // taken either way: xcb keeps an error until it is
    const bool selected = window_selected && frame_selected;
    if (read[k] && selected) cache.store(p.window, std::move(p.facts));
  }
}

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
  read_new_facts(connection, {window}, top_level);
  return cache.fresh(window);
}

std::optional<std::int64_t> owner_pid(const Connection& connection, Window window) {
  if (const WindowFacts* facts = connection.window_cache().placed(window)) return facts->pid;
  return window_pid(connection, window);
}

}  // namespace tessmar::platform::x11
