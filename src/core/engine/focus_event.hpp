#pragma once
// The input of focus handling: the focused window and the windows around it,
// as one snapshot of the window list saw them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/displays/displays.hpp"

namespace tessmar::core::engine {

struct WindowSummary {
  std::string owner_name;
  displays::Rect frame;
  std::uint32_t wid = 0;
  std::int32_t pid = 0;
  bool operator==(const WindowSummary&) const = default;
};

// Every list holds candidate windows only (normal layer, not ours, not thin
// strips). Every id of both window lists and the focused wid occurs in
// z_order; the two lists are disjoint and do not hold the focused window.
struct WindowInfo {
  std::string owner_name;                        // process name of the focused window's owner
  std::string display_id;                        // display holding the focused window's centre, or empty
  std::vector<WindowSummary> same_app_windows;   // other windows of the focused process, front to back
  std::vector<WindowSummary> other_app_windows;  // windows of every other process, front to back
  std::vector<displays::Rect> fullscreen_rects;  // frames of other processes' fullscreen windows
  std::vector<std::uint32_t> z_order;            // all candidate ids, front (index 0) to back
  displays::Rect frame;
  std::uint32_t wid = 0;
  std::int32_t pid = 0;
  bool fullscreen = false;
  bool app_windows_contiguous = true;  // the focused process's windows form one run in z_order
  bool operator==(const WindowInfo&) const = default;
};

struct FocusEvent {
  struct Focused {
    WindowInfo window;
    bool operator==(const Focused&) const = default;
  };
  // No frontmost process, or it has no candidate window.
  struct NoFocus {
    // The program's own window that has the focus (the settings window),
    // when the program itself is frontmost; its windows are never
    // candidates.
    std::optional<WindowSummary> own_window;
    bool operator==(const NoFocus&) const = default;
  };
  // The system overview (workspace switcher) is showing.
  struct SystemOverview {
    bool operator==(const SystemOverview&) const = default;
  };
  using Value = std::variant<Focused, NoFocus, SystemOverview>;
  Value value;

  static FocusEvent focused(WindowInfo w) { return FocusEvent{Focused{std::move(w)}}; }
  static FocusEvent no_focus() { return FocusEvent{NoFocus{}}; }
  static FocusEvent no_focus_in_own(WindowSummary own) { return FocusEvent{NoFocus{std::move(own)}}; }
  static FocusEvent system_overview() { return FocusEvent{SystemOverview{}}; }
  bool operator==(const FocusEvent&) const = default;
};

}  // namespace tessmar::core::engine
