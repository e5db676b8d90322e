#pragma once
// What one connection remembers of the root window: its children in the
// server's stacking order, the window manager's lists and active window,
// whether a manager runs, and the monitors; kept current from the events the
// connection asks for on the root (structure changes of its children,
// property changes, RandR changes), so that an unchanged desktop costs no
// request at all. Each value is read from the server again only after an
// event said it changed (or when the children's order cannot be followed).
//
// Events must be applied in the order the server sent them; a value read
// from the server is stored after the events queued before its reply were
// applied (Connection does both). Xlib may read events the server sent after
// the reply along with it: a value that one of those changed is older than
// what the events said, so it is not stored and is read again when next
// asked (`current_since`).

#include "platform/x11/xlib.hpp"

#include <optional>
#include <vector>

#include "platform/x11/atoms.hpp"
#include "platform/x11/monitor.hpp"

namespace tessmar::platform::x11 {

struct RootCache {
  std::optional<std::vector<Window>> children;  // bottom to top
  // The manager's lists (an empty optional inside: the property is absent).
  std::optional<std::optional<std::vector<Window>>> stacking_property;  // _NET_CLIENT_LIST_STACKING
  // The manager changed _NET_CLIENT_LIST_STACKING, but no window came or
  // went among the root's children, nor did _NET_CLIENT_LIST change, since
  // it was read: the same clients, perhaps in another order, which the
  // children's order tells (see stacking_clients).
  bool stacking_reordered = false;
  std::optional<std::optional<std::vector<Window>>> client_list;  // _NET_CLIENT_LIST
  std::optional<Window> active;  // None: no active window
  // The remembered client window that took the input focus (FocusIn on a
  // window the connection watches), None when unknown; and whether
  // _NET_ACTIVE_WINDOW changed since. The manager moves the focus first
  // and names the active window a moment later (openbox: None first, then
  // the window), so the focus tells of an activation sooner.
  Window focus = None;
  bool active_changed_since_focus = false;
  std::optional<bool> manager_running;
  Window manager_check = None;
  std::optional<std::vector<Monitor>> monitors;

  struct Restack {
    Window window = None;
    Window sibling = None;
    bool below = false;
    unsigned long serial = 0;
  };
  std::vector<Restack> pending_restacks;  // oldest first

  // The serial of the latest event that changed each value (Xlib's serial:
  // the last request the server had processed when it sent the event).
  struct Changes {
    unsigned long children = 0;
    unsigned long stacking_property = 0;
    unsigned long client_list = 0;
    unsigned long active = 0;
    unsigned long manager_running = 0;
  } changed_at;

  // Whether a value read with requests from serial `request` on is still
  // current: no event applied since was sent after the server processed the
  // first of them and changed it.
  static bool current_since(unsigned long changed, unsigned long request) { return changed < request; }

  // Notes what an event changes. `randr_base` is -1 without RandR.
  void apply(const XEvent& event, const Atoms& atoms, Window root, int randr_base);

  // The program restacked one of the root's children itself with the
  // request of serial `serial`: directly below or above `sibling`, or on
  // top (None). Until the server's events of that request arrive the
  // children are answered with it (current_children); `children` itself
  // only ever follows the events, so that an event sent before the request
  // and read after it puts nothing in the wrong place.
  void restacked(Window window, Window sibling, bool below, unsigned long serial);

  // `children` with the program's restacks that the server has not
  // confirmed yet; nothing when the children are not known.
  std::optional<std::vector<Window>> current_children() const;

  // Forgets the restacks older than request `serial` (a reply to a request
  // from `serial` on reflects them).
  void confirm_restacks_before(unsigned long serial);

  void clear();

 private:
  // A window came or went among the root's children: the manager's lists
  // may name other clients now.
  void clients_may_change(unsigned long serial);
};

}  // namespace tessmar::platform::x11
