#pragma once
// What one connection remembers of the windows it lists: the facts that stay
// put while a window lives (frame, owner, name, layer) and those the server
// reports changes of (frame geometry, mapping, _NET_WM_STATE), so that an
// unchanged window costs no request at all.
//
// The connection selects PropertyChangeMask and StructureNotifyMask on each
// window it remembers and StructureNotifyMask on its frame; the events that
// follow mark the entry stale (to be read again) or, for the frame's moves
// and resizes, update the geometry in place. The events must be applied in
// the order the server sent them (Connection::discard_queued_events does).

#include "platform/x11/xlib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/x11/atoms.hpp"

namespace tessmar::platform::x11 {

struct WindowFacts {
  Window frame = None;  // the top-level ancestor, or the window itself
  std::optional<std::int64_t> pid;
  std::optional<std::string> owner_name;
  bool name_from_class = false;  // the name is WM_CLASS's, not a title
  std::int64_t layer = 0;
  bool override_redirect = false;  // a menu, tooltip or pop-up nobody manages
  bool argb = false;               // the window has an alpha channel (a 32-bit visual)
  bool viewable = false;
  bool hidden = false;      // _NET_WM_STATE_HIDDEN
  bool kept_below = false;  // _NET_WM_STATE_BELOW: the manager keeps it below the other windows
  // The frame's geometry, relative to the root.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int border_width = 0;
  bool stale = false;       // read it all again
  bool name_stale = false;  // read only the owner name again
  bool state_stale = false; // read only _NET_WM_STATE again
};

class WindowCache {
 public:
  // The fresh facts of `window`; nullptr when unknown or stale (in part).
  const WindowFacts* fresh(Window window) const;
  // The facts of `window` of which only the name or the state is stale;
  // nullptr otherwise.
  WindowFacts* partly_stale(Window window);
  // The facts of `window` whose frame and geometry are current (the name
  // or the state may not be); nullptr otherwise.
  const WindowFacts* placed(Window window) const;

  void store(Window window, WindowFacts facts);

  // The program mapped or unmapped one of its own windows itself (the
  // server's event confirms it later).
  void set_viewable(Window window, bool viewable);

  // Forgets every window not in `listed`.
  void keep_only(const std::unordered_set<Window>& listed);

  // Notes what an event on a remembered window or frame changes.
  void apply(const XEvent& event, const Atoms& atoms);

  // The windows and frames events were asked for.
  std::vector<Window> watched() const;

  void clear();

 private:
  WindowFacts* entry_of(Window window_or_frame);

  std::unordered_map<Window, WindowFacts> facts_;
  std::unordered_map<Window, Window> window_of_frame_;
};

}  // namespace tessmar::platform::x11
