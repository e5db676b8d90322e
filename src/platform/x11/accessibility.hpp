#pragma once
// The accessibility interface on X11, built from EWMH: every process is
// trusted (X has no such permission); an application element stands for a
// process, a window element for one of its managed client windows.
//
// Attributes: "AXWindows" of an application lists its managed windows, front
// to back; "AXFocusedWindow" is the active window when it belongs to the
// process; "AXFullScreen" of a window is whether _NET_WM_STATE holds
// _NET_WM_STATE_FULLSCREEN. "AXRaise" asks the window manager to restack the
// window on top (a _NET_RESTACK_WINDOW client message with source indication
// 2; without a manager the window is raised directly); it never activates
// the window nor moves the input focus. Observers report
// "AXFocusedWindowChanged" (or, when only that one is registered,
// "AXMainWindowChanged") when _NET_ACTIVE_WINDOW moves to
// another window of their process; one callback per change. When it moves
// to a window of another process, no callback runs, but the run loop's pass
// ends as if one had (the frontmost process changed).

#include "platform/x11/xlib.hpp"

#include "platform/accessibility.hpp"
#include "platform/x11/run_loops.hpp"
#include "platform/x11/session.hpp"

namespace tessmar::platform::x11 {

// The backend's element: an application (window None) or one of its windows.
struct X11Element final : AxElement::Handle {
  X11Element(std::int32_t pid, Window window) : pid(pid), window(window) {}
  std::int32_t pid;
  Window window;
  bool is_application() const { return window == None; }
};

class X11Accessibility final : public Accessibility {
 public:
  X11Accessibility(Session& session, X11RunLoops& run_loops) : session_(session), run_loops_(run_loops) {}

  bool is_process_trusted() override { return true; }
  bool is_process_trusted_with_prompt() override { return true; }
  // Any pid above 0 (as with the system's call, the process is not checked).
  std::optional<AxElement> create_application(std::int32_t pid) override;
  std::optional<AxValue> copy_attribute(const AxElement& element, std::string_view attribute) override;
  // The client window id of a window element; nothing for an application.
  std::optional<std::uint32_t> window_number(const AxElement& element) override;
  bool perform_action(const AxElement& element, std::string_view action) override;
  // Each observer has its own connection, watching _NET_ACTIVE_WINDOW on the root.
  std::expected<std::unique_ptr<AxObserver>, AxError> create_observer(std::int32_t pid,
                                                                      AxObserverCallback callback) override;

 private:
  Session& session_;
  X11RunLoops& run_loops_;
};

}  // namespace tessmar::platform::x11
