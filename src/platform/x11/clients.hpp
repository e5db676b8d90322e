#pragma once
// The windows the window manager manages (its clients) and what the backend
// reads of each: frame, owner process, name, layer and state.

#include "platform/x11/xlib.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/connection.hpp"

namespace tessmar::platform::x11 {

// Window layers in the window server's numbering: 0 is the layer of normal
// application windows; the program's logic only considers layer 0 windows
// as focus candidates.
inline constexpr std::int64_t kLayerNormal = 0;
inline constexpr std::int64_t kLayerFloating = 3;       // utility windows, toolbars, torn-off menus
inline constexpr std::int64_t kLayerDock = 20;          // docks and panels
inline constexpr std::int64_t kLayerNotification = 23;  // notification bubbles
inline constexpr std::int64_t kLayerOnScreenDisplay = 25;  // volume and brightness pop-ups
inline constexpr std::int64_t kLayerPopUpMenu = 101;    // menus, tooltips, combo lists, drag icons
inline constexpr std::int64_t kLayerDesktop = -2147483623;

// The layers that stay in front of the overlays: docks and panels,
// notifications, on-screen displays, menus and tooltips.
inline constexpr bool is_layer_above_overlays(std::int64_t layer) { return layer >= kLayerDock; }

// Whether a window manager runs: _NET_SUPPORTING_WM_CHECK on the root names
// a window that names itself (a manager that went away leaves the root's
// property behind, naming a window that is gone).
bool window_manager_running(const Connection& connection);

// The managed client windows, bottom to top (_NET_CLIENT_LIST_STACKING; the
// mapping order of _NET_CLIENT_LIST when the manager keeps no stacking list).
std::vector<Window> stacking_clients(const Connection& connection);

// The root's children, bottom to top (the server's stacking order).
std::vector<Window> root_children(const Connection& connection);

// The managed client windows in mapping order, oldest first.
std::vector<Window> mapped_clients(const Connection& connection);

// The window's top-level ancestor: the child of the root window that holds
// it (the manager's frame), or the window itself when it is a child of the
// root. None when the window is gone.
Window top_level_of(const Connection& connection, Window window);

// The owner process: _NET_WM_PID, else the X-Resource extension's idea of
// the client that made the window.
std::optional<std::int64_t> window_pid(const Connection& connection, Window window);

// The process of the client that made `window`, as the X-Resource extension
// knows it (for windows without _NET_WM_PID).
std::optional<std::int64_t> resource_owner_pid(const Connection& connection, Window window);

// The owner's name: the class part of WM_CLASS, else _NET_WM_NAME, else WM_NAME.
std::optional<std::string> window_owner_name(const Connection& connection, Window window);

// The layer from _NET_WM_WINDOW_TYPE (the first type the backend knows).
std::int64_t window_layer(const Connection& connection, Window window);

// The layer of a window whose _NET_WM_WINDOW_TYPE holds `types`.
std::int64_t layer_of_types(const Atoms& atoms, const std::vector<std::uint32_t>& types);

// Whether _NET_WM_STATE holds `state`.
bool has_wm_state(const Connection& connection, Window window, Atom state);

// Asks the window manager to raise a client window to the top of its layer
// with a restack request, as a pager makes (_NET_RESTACK_WINDOW: the focus
// stays where it is); without a manager the window goes to the top itself.
// Queued only: no round trip, and errors go to the caller's trap.
void ask_to_raise(const Connection& connection, Window client);

// The window _NET_ACTIVE_WINDOW names; nothing when none is active. Without
// a window manager (the property is then left over or absent) the top-level
// window that holds the input focus.
std::optional<Window> active_window(const Connection& connection);

// How long a watcher that only needs to know which application is active
// waits after a change of _NET_ACTIVE_WINDOW before it reads the property.
// The manager names the active window in steps (openbox: None, then the
// window, around its redraw of the decorations) while the compositing
// manager repaints the activation, and the focus roads that dim have the
// change already: one read after the steps costs fewer round trips, and
// none while the compositing manager paints.
inline constexpr std::chrono::milliseconds kActiveWindowSettle{12};

}  // namespace tessmar::platform::x11
