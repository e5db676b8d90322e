/*
 * Labels a window through its properties and empties its shape with Xlib requests, whose errors
 * arrive asynchronously instead of as return values.
 */
#include "platform/x11/own_windows.hpp"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <cstdint>

#include "platform/x11/properties.hpp"

namespace tessmar::platform::x11 {

void label_window(Display* display, const Atoms& atoms, Window window, const char* instance) {
  // The casts only satisfy XClassHint's non-const fields: XSetClassHint reads the strings and does
  // not keep them.
  XClassHint hint{const_cast<char*>(instance), const_cast<char*>("tessmar")};
  XSetClassHint(display, window, &hint);
  XStoreName(display, window, "");
  XChangeProperty(display, window, atoms.net_wm_name, atoms.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(""), 0);
  write_cardinal(display, window, atoms.net_wm_pid, static_cast<std::uint32_t>(::getpid()));
}

void set_empty_shape(Display* display, Window window, int kind) {
  // Zero rectangles make a region that covers nothing; passing None as the region below would
  // instead remove the shape and restore the full window.
  XserverRegion empty = XFixesCreateRegion(display, nullptr, 0);
  XFixesSetWindowShapeRegion(display, window, kind, 0, 0, empty);
  XFixesDestroyRegion(display, empty);
}

}  // namespace tessmar::platform::x11
