#pragma once
// Test support: what the real program's overlays show on an X server, read
// from their windows (class "tessmar-overlay", mapped, and the opacity the
// compositing manager draws them with). Header-only, for the shell's tests.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/overlay_window.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"

namespace tessmar::testing {

// The opacities of the program's viewable overlay windows (the property's
// values; one without the property counts as opaque).
inline std::vector<std::uint32_t> shown_overlay_opacities(Display* d) {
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
    std::uint32_t opacity = 0xFFFFFFFFu;
    if (XGetWindowProperty(d, children[i], opacity_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
            Success &&
        data != nullptr && n == 1)
      opacity = static_cast<std::uint32_t>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    out.push_back(opacity);
  }
  if (children != nullptr) XFree(children);
  return out;
}

// Whether the program's overlays come to a state `wanted` of their opacities
// accepts, waiting for their fades.
inline bool overlays_become(const std::string& display_name,
                            const std::function<bool(const std::vector<std::uint32_t>&)>& wanted) {
  // A window may go between the listing and the reads (the program makes and
  // drops overlays and their patches), which this connection tolerates.
  Display* d = platform::x11::testing::open_display(display_name);
  if (d == nullptr) return false;
  const bool came = platform::x11::testing::wait_until(d, [&] { return wanted(shown_overlay_opacities(d)); });
  platform::x11::testing::close_display(d);
  return came;
}

// Whether a shown overlay window of the program has the opacity of
// `intensity` percent, waiting for its fade to get there.
inline bool overlay_shows_intensity(const std::string& display_name, int intensity) {
  const auto value = platform::x11::opacity_property_value(intensity / 100.0);
  return overlays_become(display_name, [&](const std::vector<std::uint32_t>& shown) {
    return std::find(shown.begin(), shown.end(), value) != shown.end();
  });
}

// Whether every overlay goes out of sight (unmapped or fully transparent).
inline bool overlays_hidden(const std::string& display_name) {
  return overlays_become(display_name, [](const std::vector<std::uint32_t>& shown) {
    return std::all_of(shown.begin(), shown.end(), [](std::uint32_t o) { return o == 0; });
  });
}

}  // namespace tessmar::testing
