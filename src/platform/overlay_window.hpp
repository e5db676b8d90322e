#pragma once
// Overlay windows as the application framework builds them: borderless,
// hidden when built, neither resizable nor focusable, without shadow, with an
// empty title.

#include <memory>
#include <string>

#include "core/displays/displays.hpp"
#include "platform/native_window.hpp"

namespace tessmar::platform {

// A framework window. Every call is meant for the main thread. The calls
// answer false when the message could not be sent to the window (callers
// ignore that); after destroy() every call does nothing and answers false.
class OverlayWindow {
 public:
  virtual ~OverlayWindow() = default;

  virtual const std::string& label() const = 0;

  // The window's native window; nullptr when the window has none the program
  // can use (the caller then drops the window).
  virtual NativeWindow* native() = 0;

  // Moves the window's top-left corner and sets its inner size, in logical
  // points of the global top-left space.
  virtual bool set_position(double x, double y) = 0;
  virtual bool set_size(double width, double height) = 0;

  // Closes the window for good.
  virtual bool destroy() = 0;
};

class OverlayWindows {
 public:
  virtual ~OverlayWindows() = default;

  // Builds a window with this label covering `frame` (global top-left
  // points), hidden, borderless, not focused, not focusable, not resizable,
  // without shadow. nullptr when the framework cannot build it. Main thread.
  virtual std::unique_ptr<OverlayWindow> build(const std::string& label, const core::displays::Rect& frame) = 0;
};

}  // namespace tessmar::platform
