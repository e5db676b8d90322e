#include "platform/x11/root_cache.hpp"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace tessmar::platform::x11 {
namespace {

void erase(std::vector<Window>& windows, Window window) { std::erase(windows, window); }

}  // namespace

void RootCache::apply(const XEvent& event, const Atoms& atoms, Window root, int randr_base) {
  const unsigned long serial = event.xany.serial;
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
        active_changed_since_focus = false;
      } else if (f.detail != NotifyInferior && f.window == focus) {
        focus = None;
      }
      return;
    }
    case UnmapNotify:
      if (event.xunmap.window == focus) focus = None;
      return;
    case CreateNotify:
      if (event.xcreatewindow.parent == root) changed_at.children = serial;
      if (event.xcreatewindow.parent == root && children) {
        erase(*children, event.xcreatewindow.window);
        children->push_back(event.xcreatewindow.window);  // new windows go on top
      }
      return;
    case DestroyNotify:
      if (event.xdestroywindow.window == focus) focus = None;
      if (event.xdestroywindow.window == manager_check) {
        manager_running.reset();
        changed_at.manager_running = serial;
      }
      if (event.xdestroywindow.event == root) changed_at.children = serial;
      if (event.xdestroywindow.event == root && children) erase(*children, event.xdestroywindow.window);
      return;
    case ReparentNotify:
      if (event.xreparent.event != root) return;
      changed_at.children = serial;
      if (!children) return;
      erase(*children, event.xreparent.window);
      if (event.xreparent.parent == root) children->push_back(event.xreparent.window);
      return;
    case ConfigureNotify: {
      if (event.xconfigure.event != root || event.xconfigure.window == root) return;
      changed_at.children = serial;
      if (!children) return;
      const Window window = event.xconfigure.window;
      const Window above = event.xconfigure.above;
      erase(*children, window);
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
        stacking_property.reset();
        changed_at.stacking_property = serial;
      }
      if (changed == atoms.net_client_list) {
        client_list.reset();
        changed_at.client_list = serial;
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

void RootCache::restacked(Window window, Window sibling, bool below) {
  if (!children) return;
  erase(*children, window);
  if (sibling == None) {
    children->push_back(window);
    return;
  }
  auto found = std::find(children->begin(), children->end(), sibling);
  if (found == children->end()) {
    children.reset();
    return;
  }
  children->insert(below ? found : found + 1, window);
}

void RootCache::clear() { *this = RootCache{}; }

}  // namespace tessmar::platform::x11
