#pragma once
// The focus snapshot: which window has focus at this moment, where it is, on
// which display, whether it is fullscreen and which windows stand around it;
// or that no window has focus; or that the system overview is showing.
//
// Safe to run on several threads at once (the focus threads and the engine
// thread do): each call reads the window list once and shares only the
// sources' once-looked-up space functions and the fullscreen-check log state.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/displays/displays.hpp"
#include "core/engine/focus_event.hpp"
#include "platform/focus/focus_sources.hpp"
#include "platform/focus/window_list.hpp"

namespace tessmar::platform::focus {

// Whether the window reaches within 2 points of each edge of the frame, or
// beyond (all four comparisons inclusive).
bool covers_display(const core::displays::Rect& window, const core::displays::Rect& display);

// Whether the window's area is at least 0.85 of the frame's; false for a
// frame without area.
bool fills_display(const core::displays::Rect& window, const core::displays::Rect& display);

// The first display whose frame holds the window's centre (left and top
// edges inclusive, right and bottom exclusive); null when none does.
const core::displays::DisplayInfo* display_of(const core::displays::Rect& window,
                                              const std::vector<core::displays::DisplayInfo>& displays);

// Whether the process's candidates, front to back, form one unbroken run.
bool app_windows_contiguous(const std::vector<const WindowEntry*>& candidates, std::int32_t pid);

// Whether the window is on a fullscreen space (nothing when the space
// functions cannot tell).
std::optional<bool> sky_window_on_fullscreen_space(const FocusSources& sources, std::uint32_t wid);

// Whether the active space is the system overview.
bool sky_active_space_is_mission_control(const FocusSources& sources);

// Takes one snapshot over `displays` (a copy of the shared display list). The
// hint, when given, names the focused window, but only when that window
// belongs to the frontmost process.
core::engine::FocusEvent snapshot_focus(const FocusSources& sources,
                                        const std::vector<core::displays::DisplayInfo>& displays,
                                        std::optional<std::uint32_t> hint);

// snapshot_focus, timed with the sources' monotonic clock: a snapshot of 500
// ms or more logs the warning "focus snapshot slow: {ms}ms (WindowServer/AX
// stall, post-wake?)". Every caller uses this one.
core::engine::FocusEvent snapshot_focus_timed(const FocusSources& sources,
                                              const std::vector<core::displays::DisplayInfo>& displays,
                                              std::optional<std::uint32_t> hint);

}  // namespace tessmar::platform::focus
