#pragma once
// Bench and test support: how much of the screen is painted, as the DAMAGE
// extension reports it for the root window. With a compositing manager
// every change that reaches the screen is its repaint of some area, so the
// area measures what a change cost the manager (and the server), whatever
// the machine's load. Header-only.

#include "platform/x11/xlib.hpp"

#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <memory>
#include <string>

#include "result.hpp"

namespace tessmar::platform::x11::testing {

class DamageMeter {
 public:
  struct Painted {
    std::uint64_t pixels = 0;      // the reported rectangles' areas, summed
    std::uint64_t rectangles = 0;  // how many were reported
  };

  static Result<std::unique_ptr<DamageMeter>> start(const std::string& display_name) {
    std::unique_ptr<DamageMeter> meter(new DamageMeter);
    meter->display_ = XOpenDisplay(display_name.c_str());
    if (meter->display_ == nullptr) return fail("cannot connect to " + display_name);
    int error_base = 0;
    if (XDamageQueryExtension(meter->display_, &meter->event_base_, &error_base) == 0)
      return fail("the server has no DAMAGE extension");
    meter->damage_ = XDamageCreate(meter->display_, DefaultRootWindow(meter->display_), XDamageReportRawRectangles);
    XSync(meter->display_, False);
    return meter;
  }

  ~DamageMeter() {
    if (display_ == nullptr) return;
    if (damage_ != 0) XDamageDestroy(display_, damage_);
    XCloseDisplay(display_);
  }
  DamageMeter(const DamageMeter&) = delete;
  DamageMeter& operator=(const DamageMeter&) = delete;

  Display* display() const { return display_; }

  // What was painted since the last call (or the start), as far as the
  // server has reported it by now.
  Painted take() {
    XSync(display_, False);
    Painted out;
    XEvent event;
    while (XPending(display_) > 0) {
      XNextEvent(display_, &event);
      if (event.type != event_base_ + XDamageNotify) continue;
      const auto& notify = *reinterpret_cast<const XDamageNotifyEvent*>(&event);
      out.pixels += static_cast<std::uint64_t>(notify.area.width) * notify.area.height;
      ++out.rectangles;
    }
    return out;
  }

 private:
  DamageMeter() = default;

  Display* display_ = nullptr;
  int event_base_ = 0;
  Damage damage_ = 0;
};

}  // namespace tessmar::platform::x11::testing
