/*
 * Remembers what was read about each window and keeps it current from X events, so that unchanged
 * windows need not be read again. Facts are keyed by the client window, and a second index leads
 * from a frame to its client, because events may name either. store fills both; apply then either
 * corrects a fact in place, when the event carries the new value, or marks it stale. The lookups
 * return null for facts too stale for their purpose, which tells the caller to read them and store
 * them anew.
 */
#include "platform/x11/window_cache.hpp"

#include <X11/Xatom.h>

namespace tessmar::platform::x11 {

// Strictest lookup: one stale part is enough for null. The pointer leads into the cache, so a
// later store, keep_only or clear may invalidate it.
const WindowFacts* WindowCache::fresh(Window window) const {
  auto found = facts_.find(window);
  if (found == facts_.end()) return nullptr;
  const WindowFacts& facts = found->second;
  if (facts.stale || facts.name_stale || facts.state_stale) return nullptr;
  return &facts;
}

// Accepts a stale name or state, for callers that need only the rest, such as the geometry.
const WindowFacts* WindowCache::placed(Window window) const {
  auto found = facts_.find(window);
  if (found == facts_.end() || found->second.stale) return nullptr;
  return &found->second;
}

// Writable, so that a caller can renew just the name or the state; null when the whole entry has
// to be read again.
WindowFacts* WindowCache::partly_stale(Window window) {
  auto found = facts_.find(window);
  if (found == facts_.end() || found->second.stale) return nullptr;
  return &found->second;
}

void WindowCache::store(Window window, WindowFacts facts) {
  // Drops the index entry of a frame the window has left. If window 5 moves from frame 9 to frame
  // 12, 9 is erased and 12 leads to 5; otherwise events of 9 would still change the facts of 5.
  if (auto old = facts_.find(window); old != facts_.end() && old->second.frame != facts.frame) {
    window_of_frame_.erase(old->second.frame);
  }
  // A window that is its own frame gets no index entry, since facts_ finds it directly.
  if (facts.frame != None && facts.frame != window) window_of_frame_[facts.frame] = window;
  facts_[window] = std::move(facts);
}

void WindowCache::set_viewable(Window window, bool viewable) {
  if (auto found = facts_.find(window); found != facts_.end()) found->second.viewable = viewable;
}

void WindowCache::keep_only(const std::unordered_set<Window>& listed) {
  for (auto it = facts_.begin(); it != facts_.end();) {
    if (listed.contains(it->first)) {
      ++it;
      continue;
    }
    // Must come before the erase below, which destroys the facts that hold the frame's id.
    window_of_frame_.erase(it->second.frame);
    it = facts_.erase(it);
  }
}

std::vector<Window> WindowCache::watched() const {
  std::vector<Window> out;
  out.reserve(facts_.size() + window_of_frame_.size());
  for (const auto& [window, facts] : facts_) out.push_back(window);
  for (const auto& [frame, window] : window_of_frame_) out.push_back(frame);
  return out;
}

void WindowCache::clear() {
  facts_.clear();
  window_of_frame_.clear();
}

// Tries the id as a client first, then as a frame.
WindowFacts* WindowCache::entry_of(Window window_or_frame) {
  if (auto found = facts_.find(window_or_frame); found != facts_.end()) return &found->second;
  if (auto frame = window_of_frame_.find(window_or_frame); frame != window_of_frame_.end()) {
    if (auto found = facts_.find(frame->second); found != facts_.end()) return &found->second;
  }
  return nullptr;
}

void WindowCache::apply(const XEvent& event, const Atoms& atoms) {
  switch (event.type) {
    case PropertyNotify: {
      // Looked up as a client only, so property changes on a frame are ignored.
      auto found = facts_.find(event.xproperty.window);
      if (found == facts_.end()) return;
      const Atom changed = event.xproperty.atom;
      WindowFacts& facts = found->second;
      if (changed == atoms.net_wm_window_type || changed == atoms.net_wm_pid) {
        facts.stale = true;
      } else if (changed == atoms.net_wm_state) {
        facts.state_stale = true;
      } else if (changed == XA_WM_CLASS ||
                 ((changed == atoms.net_wm_name || changed == XA_WM_NAME) && !facts.name_from_class)) {
        facts.name_stale = true;
      }
      return;
    }
    case ConfigureNotify: {
      const Window window = event.xconfigure.window;
      WindowFacts* facts = entry_of(window);
      if (facts == nullptr || facts->frame != window) return;  // a client inside its frame
      if (event.xconfigure.send_event) {
        // A manager's note to its client, in root coordinates: read again.
        facts->stale = true;
        return;
      }
      // The size excludes the border: a width of 800 with a border of 2 covers 804 pixels.
      facts->x = event.xconfigure.x;
      facts->y = event.xconfigure.y;
      facts->width = event.xconfigure.width;
      facts->height = event.xconfigure.height;
      facts->border_width = event.xconfigure.border_width;
      return;
    }
    case DestroyNotify: {
      // Forgotten, so that a connection that never prunes its cache keeps
      // no entries of windows long gone.
      const Window window = event.xdestroywindow.window;
      if (auto found = facts_.find(window); found != facts_.end()) {
        if (found->second.frame != window) window_of_frame_.erase(found->second.frame);
        facts_.erase(found);
      } else if (auto frame = window_of_frame_.find(window); frame != window_of_frame_.end()) {
        // The client may outlive its frame, so its entry stays but has to be read again.
        if (auto client = facts_.find(frame->second); client != facts_.end()) client->second.stale = true;
        window_of_frame_.erase(frame);
      }
      return;
    }
    case MapNotify:
    case UnmapNotify: {
      // A top-level window's own mapping is known at once; anything else is read again.
      const Window window = event.type == MapNotify ? event.xmap.window : event.xunmap.window;
      WindowFacts* facts = entry_of(window);
      if (facts == nullptr) return;
      // The first test also holds for a separate frame, so the second is needed. With client 5 in
      // frame 9, an event for 9 passes the first but 9 is no key of facts_, and an event for 5
      // fails the first; both mark the entry stale.
      if (facts->frame == window && facts_.contains(window)) {
        facts->viewable = event.type == MapNotify;
      } else {
        facts->stale = true;
      }
      return;
    }
    case ReparentNotify:
    case GravityNotify: {
      // Moved to another parent: read again.
      Window window = None;
      // Each event type keeps the window in its own member of the union, so it is read according
      // to the type.
      if (event.type == ReparentNotify) window = event.xreparent.window;
      if (event.type == GravityNotify) window = event.xgravity.window;
      if (WindowFacts* facts = entry_of(window)) facts->stale = true;
      return;
    }
    default: return;
  }
}

}  // namespace tessmar::platform::x11
