#pragma once
// What the program's own windows on X11 (the overlays and their patches)
// share: how they are named and how their shapes are emptied.

#include "platform/x11/xlib.hpp"

#include "platform/x11/atoms.hpp"

namespace tessmar::platform::x11 {

// Names a window of the program's: WM_CLASS (`instance`, "tessmar"), an
// empty title and _NET_WM_PID.
void label_window(Display* display, const Atoms& atoms, Window window, const char* instance);

// Gives a window an empty shape of this kind: ShapeBounding shows nothing,
// ShapeInput lets the pointer through to whatever lies below.
void set_empty_shape(Display* display, Window window, int kind);

}  // namespace tessmar::platform::x11
