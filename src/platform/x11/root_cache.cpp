/*
 * Folds X events into the remembered state of the root window and overlays the program's own
 * restacks that are still unconfirmed. An event either edits a value in place, as with the
 * children's order, or drops it so that it must be read again. Along with that, apply stores the
 * event's serial in changed_at, which current_since compares with the serial of a read. Restacks
 * wait in pending_restacks from restacked() until an event or confirm_restacks_before retires
 * them, and current_children replays them over a copy.
 */
#include "platform/x11/root_cache.hpp"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace tessmar::platform::x11 {
namespace {

// Leaves the list as it is when the window isn't in it, so apply can call it before each
// insertion, for a new window as well as a moved one.
void erase(std::vector<Window>& windows, Window window) { std::erase(windows, window); }

}  // namespace

void RootCache::apply(const XEvent& event, const Atoms& atoms, Window root, int randr_base) {
  const unsigned long serial = event.xany.serial;
  // The server had taken up every request up to `serial` when it sent the
  // event: the events of those requests came with or before this one.
  if (!pending_restacks.empty()) {
    // Runs before the switch, so an event of whatever kind confirms: one with serial 40 retires
    // the restacks of requests up to 40 and keeps that of 41.
    std::erase_if(pending_restacks, [&](const Restack& r) { return r.serial <= serial; });
  }
  // RandR's event numbers start at a base known only at run time, so they can't be case labels
  // below.
  if (randr_base >= 0 && (event.type == randr_base + RRScreenChangeNotify || event.type == randr_base + RRNotify)) {
    monitors.reset();
    return;
  }
  switch (event.type) {
    case FocusIn:
    case FocusOut: {
      // Grabs and the pointer's share of the focus do not move it.
      const XFocusChangeEvent& f = event.xfocus;
      if (f.mode != NotifyNormal && f.mode != NotifyWhileGrabbed) return;
      if (f.detail == NotifyPointer || f.detail == NotifyPointerRoot || f.detail == NotifyDetailNone) return;
      if (event.type == FocusIn) {
        focus = f.window;
        // Starts a new count: only a change of _NET_ACTIVE_WINDOW applied after this FocusIn sets
        // the flag again.
        active_changed_since_focus = false;
      } else if (f.detail != NotifyInferior && f.window == focus) {
        // NotifyInferior means the focus went to a window inside this one, so the client still has
        // it. A FocusOut from a window other than the remembered one changes nothing, which keeps
        // a late one from wiping a newer FocusIn.
        focus = None;
      }
      return;
    }
    case UnmapNotify:
      if (event.xunmap.window == focus) focus = None;
      // An unmap event doesn't carry override_redirect, so unlike MapNotify the unmapping of an
      // unmanaged child drops the stacking list too.
      if (event.xunmap.event == root) clients_may_change(serial);
      return;
    case MapNotify:
      // A window nobody manages (the program's overlays and patches, menus,
      // tooltips) is in none of the manager's lists.
      if (event.xmap.event == root && !event.xmap.override_redirect) clients_may_change(serial);
      return;
    case CreateNotify:
      if (event.xcreatewindow.parent == root) {
        // The serial is noted even while `children` is unknown: a read of the list may be under
        // way, and its result must be recognised as older than this event.
        changed_at.children = serial;
        if (!event.xcreatewindow.override_redirect) clients_may_change(serial);
      }
      if (event.xcreatewindow.parent == root && children) {
        // The list may already hold the window if it was read after the creation; erasing first
        // keeps it from appearing twice.
        erase(*children, event.xcreatewindow.window);
        children->push_back(event.xcreatewindow.window);  // new windows go on top
      }
      return;
    case DestroyNotify:
      if (event.xdestroywindow.window == focus) focus = None;
      if (active == event.xdestroywindow.window) {
        active_gone(event.xdestroywindow.window);
        changed_at.active = serial;
      }
      // The window held in manager_check is gone, so the earlier answer about a running manager no
      // longer counts.
      if (event.xdestroywindow.window == manager_check) {
        manager_running.reset();
        changed_at.manager_running = serial;
      }
      if (event.xdestroywindow.event == root) {
        changed_at.children = serial;
        clients_may_change(serial);
      }
      if (event.xdestroywindow.event == root && children) erase(*children, event.xdestroywindow.window);
      return;
    case ReparentNotify:
      if (event.xreparent.event != root) return;
      changed_at.children = serial;
      clients_may_change(serial);
      if (!children) return;
      erase(*children, event.xreparent.window);
      // A window moved under another parent, such as a manager's frame, just leaves the list; one
      // that comes back to the root goes on top.
      if (event.xreparent.parent == root) children->push_back(event.xreparent.window);
      return;
    case ConfigureNotify: {
      if (event.xconfigure.window == root) {
        monitors.reset();  // the screen's monitors may have changed
        return;
      }
      if (event.xconfigure.event != root) return;
      changed_at.children = serial;
      if (!children) return;
      const Window window = event.xconfigure.window;
      const Window above = event.xconfigure.above;
      // With children {5, 6}, window 5 placed above 6 is taken out first, leaving {6}, and then
      // goes in after 6: {6, 5}. The search for the sibling must follow this erase, which shifts
      // positions and invalidates iterators.
      erase(*children, window);
      // No sibling beneath it means the window is at the bottom of the stack.
      if (above == None) {
        children->insert(children->begin(), window);
        return;
      }
      auto sibling = std::find(children->begin(), children->end(), above);
      if (sibling == children->end()) {
        children.reset();  // lost track: read again
        return;
      }
      children->insert(sibling + 1, window);
      return;
    }
    case CirculateNotify:
      if (event.xcirculate.event != root) return;
      changed_at.children = serial;
      if (!children) return;
      erase(*children, event.xcirculate.window);
      if (event.xcirculate.place == PlaceOnTop) {
        children->push_back(event.xcirculate.window);
      } else {
        children->insert(children->begin(), event.xcirculate.window);
      }
      return;
    case PropertyNotify: {
      if (event.xproperty.window != root) return;
      const Atom changed = event.xproperty.atom;
      if (changed == atoms.net_client_list_stacking) {
        // Both levels must hold: the list was read and the property existed. If it was known to be
        // absent, there is no list to reorder, and it has to be read.
        if (stacking_property && *stacking_property) {
          stacking_reordered = true;
        } else {
          stacking_property.reset();
        }
        changed_at.stacking_property = serial;
      }
      if (changed == atoms.net_client_list) {
        client_list.reset();
        changed_at.client_list = serial;
        // A client came or went: the stacking list names others now, also
        // when its own change came first (and was taken for a reorder).
        clients_may_change(serial);
      }
      if (changed == atoms.net_active_window) {
        active.reset();
        active_changed_since_focus = true;
        changed_at.active = serial;
      }
      if (changed == atoms.net_supporting_wm_check) {
        manager_running.reset();
        changed_at.manager_running = serial;
      }
      return;
    }
    default: return;
  }
}

// Keeps one entry per window, the latest, and appends it so that the replay follows the order of
// the requests. `children` is not touched here.
void RootCache::restacked(Window window, Window sibling, bool below, unsigned long serial) {
  std::erase_if(pending_restacks, [&](const Restack& r) { return r.window == window; });
  pending_restacks.push_back({window, sibling, below, serial});
}

// Replays the restacks, oldest first, since a later one may name a sibling that an earlier one
// moved. With children {5, 6, 7}, restacking 5 next to 7 gives {6, 5, 7} when below and {6, 7, 5}
// when above.
std::optional<std::vector<Window>> RootCache::current_children() const {
  if (!children) return std::nullopt;
  if (pending_restacks.empty()) return children;
  std::vector<Window> out = *children;
  for (const Restack& r : pending_restacks) {
    auto self = std::find(out.begin(), out.end(), r.window);
    // A window not among the known children, for instance one destroyed since, is skipped rather
    // than added.
    if (self == out.end()) continue;
    out.erase(self);
    if (r.sibling == None) {
      out.push_back(r.window);
      continue;
    }
    auto found = std::find(out.begin(), out.end(), r.sibling);
    if (found == out.end()) {
      out.push_back(r.window);  // the sibling is gone: the request failed, order unknown
      continue;
    }
    out.insert(r.below ? found : found + 1, r.window);
  }
  return out;
}

// The comparison is strict, unlike the one in apply: `serial` here is the first request of the
// read, not one already processed. A read starting at 41 retires the restack of request 40 but
// keeps one of 41.
void RootCache::confirm_restacks_before(unsigned long serial) {
  std::erase_if(pending_restacks, [&](const Restack& r) { return r.serial < serial; });
}

// Drops the stacking list together with its reorder flag, which has a meaning only for a list
// still held. client_list stays, as its own property event resets it.
void RootCache::clients_may_change(unsigned long serial) {
  stacking_property.reset();
  stacking_reordered = false;
  changed_at.stacking_property = serial;
}

void RootCache::active_gone(Window window) {
  if (active == window) active = None;
}

// Replaces the whole object, so the serials in changed_at return to 0 and unconfirmed restacks go
// as well.
void RootCache::clear() { *this = RootCache{}; }

}  // namespace tessmar::platform::x11
