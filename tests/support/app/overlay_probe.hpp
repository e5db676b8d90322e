#pragma once
// Test support: what the real program's overlays show on an X server, read
// from their windows (class "tessmar-overlay", mapped, and the opacity the
// compositing manager draws them with). Header-only, for the shell's tests.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/errors.hpp"
#include "platform/x11/overlay_window.hpp"
#include "support/app/program_fixture.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"

namespace tessmar::testing {

// The opacity property values of the program's overlay windows that are
// viewable now. A window may go while it is read (the program replaces its
// overlays): the error about it is trapped, and the window left out.
inline std::vector<std::uint32_t> shown_overlay_opacities(Display* d) {
  platform::x11::install_error_handlers();
  platform::x11::ErrorTrap trap(d);
  const Atom opacity_atom = XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<std::uint32_t> out;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return out;
  for (unsigned i = 0; i < count; ++i) {
    XClassHint hint{};
    if (XGetClassHint(d, children[i], &hint) == 0) continue;
    const bool overlay = hint.res_name != nullptr && std::string_view(hint.res_name) == "tessmar-overlay";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    XWindowAttributes attributes{};
    if (!overlay || XGetWindowAttributes(d, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
      continue;
    Atom type = None;
    int format = 0;
    unsigned long n = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::uint32_t value = 0;
    if (XGetWindowProperty(d, children[i], opacity_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
            Success &&
        data != nullptr && n == 1)
      value = static_cast<std::uint32_t>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    out.push_back(value);
  }
  if (children != nullptr) XFree(children);
  return out;
}

// Waits until the shown overlays satisfy `holds`; answers whether they came to.
inline bool wait_for_overlays(const std::string& display_name,
                              const std::function<bool(const std::vector<std::uint32_t>&)>& holds) {
  Display* d = XOpenDisplay(display_name.c_str());
  if (d == nullptr) return false;
  const bool held = platform::x11::testing::wait_until(
      d, [&] { return holds(shown_overlay_opacities(d)); }, kProcessPatience);
  XCloseDisplay(d);
  return held;
}

// Whether a shown overlay of the program has the opacity of `intensity`
// percent, waiting for its fade to get there.
inline bool overlay_shows_intensity(const std::string& display_name, int intensity) {
  const auto wanted = platform::x11::opacity_property_value(intensity / 100.0);
  return wait_for_overlays(display_name, [&](const std::vector<std::uint32_t>& shown) {
    for (auto value : shown)
      if (value == wanted) return true;
    return false;
  });
}

// Whether the program's overlays dim nothing (none is shown with an opacity
// above 0), waiting for their fade to end.
inline bool overlays_dim_nothing(const std::string& display_name) {
  return wait_for_overlays(display_name, [](const std::vector<std::uint32_t>& shown) {
    for (auto value : shown)
      if (value != 0) return false;
    return true;
  });
}

}  // namespace tessmar::testing
