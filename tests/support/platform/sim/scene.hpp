#pragma once
// What a test puts into the simulated desktop, and what it reads back.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/displays/displays.hpp"
#include "platform/accessibility.hpp"
#include "platform/native_window.hpp"

namespace tessmar::platform::sim {

using core::displays::Rect;

// A running application.
struct SimApp {
  std::int32_t pid = 0;
  // The owner name its windows carry in the window list (nothing: the key is
  // missing from its rows).
  std::optional<std::string> owner_name{};
  std::optional<std::string> bundle_path{};      // e.g. "/Applications/Safari.app"
  std::optional<std::string> executable_path{};  // e.g. "/Applications/Safari.app/Contents/MacOS/Safari"
  std::optional<std::string> localized_name{};
  bool has_icon = true;
  // Listed among the running applications (an app can own windows without
  // being listed, for instance a helper process).
  bool listed = true;
};

// Keys left out of a window's row in the window list.
struct RowFaults {
  bool no_owner_name = false;
  bool no_bounds = false;
  bool no_number = false;
  bool no_pid = false;
  bool no_layer = false;
};

// An application window.
struct SimWindow {
  std::uint32_t wid = 0;
  std::int32_t pid = 0;
  std::int32_t layer = 0;
  Rect bounds{};
  bool on_screen = true;  // off: minimised, hidden, on another space
  RowFaults row_faults{};
  // Accessibility: listed in its application's "AXWindows"; its element's
  // window number readable; its "AXFullScreen" (nothing: unreadable); raising
  // it succeeds.
  bool ax_listed = true;
  bool ax_number_readable = true;
  std::optional<bool> ax_full_screen = false;
  bool ax_raise_fails = false;
};

// A display described in the top-left space of core::displays::Rect; the
// first one is the primary display.
struct SimDisplay {
  Rect frame{};
  std::optional<std::uint32_t> number{};
  double scale = 2.0;
  std::string name = "Display";
};

// How accessibility calls for one process fail.
struct AxProcessFaults {
  bool element_fails = false;                       // create_application answers nothing
  std::optional<AxError> observer_error{};            // create_observer fails with it
  std::map<std::string, AxError> notification_errors{};  // add_notification fails with it, per name
  bool attributes_fail = false;                     // every attribute read answers nothing
};

enum class Placement { Front, Back };

// How often a foreign window slips between an overlay and its anchor.
enum class SlipMode { Once, Persistent };

enum class TapDisableReason { Timeout, UserInput };

// One call the program made on an overlay window, in the order made.
struct OverlayCall {
  std::string label{};
  std::string op{};    // "set_alpha", "order_window", "build", ...
  std::string args{};  // "0.4", "below 101", "" ...
  bool after_destroy = false;

  // "overlay-1-b set_alpha 0.4" (without the trailing space when no args).
  std::string text() const;
  bool operator==(const OverlayCall&) const = default;
};

// An overlay window's state as the window server and the framework see it.
struct OverlayState {
  std::string label{};
  std::int64_t number = 0;
  Rect frame{};
  bool has_native = true;
  bool opaque = true;
  WindowColor background{};  // the window's background colour (the tint)
  bool has_shadow = false;
  bool ignores_mouse = false;
  std::uint64_t collection_behavior = 0;
  double alpha = 1.0;
  std::optional<double> last_animation_seconds{};  // duration of the last animated alpha change
  bool on_screen = false;
  bool destroyed = false;
  bool released = false;  // the window object itself is gone
  bool detached = false;  // dropped off the on-screen list by a fault
};

}  // namespace tessmar::platform::sim
