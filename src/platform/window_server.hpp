#pragma once
// The window server: the on-screen window list and the frontmost process.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/displays/displays.hpp"

namespace tessmar::platform {

// Options of the window-list request, with the window server's bit values.
inline constexpr std::uint32_t kWindowListOptionOnScreenOnly = 1;
inline constexpr std::uint32_t kWindowListExcludeDesktopElements = 16;
// On-screen windows only, desktop elements excluded: the one request the
// program makes.
inline constexpr std::uint32_t kWindowListOnScreenExcludingDesktop = 17;
// "Relative to no window".
inline constexpr std::uint32_t kNullWindowId = 0;

// One row of the window list as the window server hands it out: a window
// dictionary whose keys may each be missing or unreadable. A backend reports
// a key it cannot read as nothing; it never invents a value. The platform
// logic decides what a missing key means (a row without number, owner pid or
// bounds is dropped; a missing layer counts as 0, a missing owner name as empty).
struct WindowRow {
  std::optional<std::string> owner_name{};              // "kCGWindowOwnerName": absent or not a string
  std::optional<core::displays::Rect> bounds{};         // "kCGWindowBounds": absent or not a rectangle
  std::optional<std::int64_t> number{};                 // "kCGWindowNumber"
  std::optional<std::int64_t> owner_pid{};              // "kCGWindowOwnerPID"
  std::optional<std::int64_t> layer{};                  // "kCGWindowLayer"

  bool operator==(const WindowRow&) const = default;
};

class WindowServer {
 public:
  virtual ~WindowServer() = default;

  // The windows matching `options` (kWindowListOnScreenExcludingDesktop is the
  // only value the program uses), front to back in the window server's order,
  // which includes the program's own windows (the overlays) and windows of
  // every layer. Bounds are in global points, origin at the top-left corner of
  // the primary display, y downward. Never fails: when the list is
  // unavailable the answer is empty. Safe from any thread.
  virtual std::vector<WindowRow> window_list(std::uint32_t options = kWindowListOnScreenExcludingDesktop,
                                             std::uint32_t relative_to = kNullWindowId) = 0;

  // The process id of the frontmost application, or -1 when there is none.
  // Safe from any thread.
  virtual std::int32_t frontmost_pid() = 0;

  // The program's own process id: the owner of the overlay windows in the list.
  virtual std::int32_t own_pid() = 0;

  // Whether the server tells this backend of every change of the window list
  // and the frontmost process, so that wait_for_change can wait for one
  // instead of asking again and again; its accessibility observers then also
  // end a run-loop pass (as a handled source) when the frontmost process
  // changes, so their thread learns of it without looking. False unless a
  // backend says so.
  virtual bool announces_changes() { return false; }

  // Blocks the calling thread until the server announced a change that may
  // alter the window list or the frontmost process since the calling
  // thread's last window list, until `timeout` passes, or until
  // interrupt_waits; answers whether a change (or an interruption) came.
  // Without announcements it answers false at once.
  virtual bool wait_for_change(std::chrono::milliseconds /*timeout*/) { return false; }

  // Like wait_for_change, for a change of the frontmost window alone (the
  // input focus or the active window moved): blocks until one was
  // announced since the calling thread's last look, until `timeout` passes,
  // or until interrupt_waits; answers whether one came (or an
  // interruption). Without announcements it answers false at once.
  virtual bool wait_for_focus_change(std::chrono::milliseconds /*timeout*/) { return false; }

  // Ends the waits of wait_for_change and wait_for_focus_change in progress
  // (from any thread).
  virtual void interrupt_waits() {}
};

}  // namespace tessmar::platform
