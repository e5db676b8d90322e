/*
 * Builds one focus event from the window server's list, the space functions and, where those give
 * no answer, the accessibility interface. Control goes down a fixed ladder: the system overview,
 * the frontmost process, its focused window among the candidates, that window's display and
 * fullscreen state, and last the windows around it. The window list is read once per snapshot and
 * the candidates are pointers into it, so frames, owners and order agree with each other. Its
 * front-to-back order decides the default focused window, the topmost window of a display and
 * contiguity.
 */
#include "platform/focus/snapshot.hpp"

#include <algorithm>
#include <chrono>

#include "log/log.hpp"
#include "platform/accessibility.hpp"
#include "platform/focus/ax_fullscreen.hpp"
#include "platform/focus/fullscreen_log.hpp"
#include "platform/focus/log_target.hpp"

namespace tessmar::platform::focus {

using core::displays::DisplayInfo;
using core::displays::Rect;
using core::engine::FocusEvent;
using core::engine::WindowInfo;
using core::engine::WindowSummary;

namespace {

constexpr double kCoverSlack = 2.0;
constexpr double kFillShare = 0.85;
constexpr std::chrono::milliseconds kSlowSnapshot{500};

WindowSummary summary_of(const WindowEntry& entry) {
  return WindowSummary{entry.owner_name, entry.bounds, entry.wid, entry.pid};
}

// A display-sized window: one that covers its display or fills most of it.
bool display_sized(const Rect& window, const DisplayInfo* display) {
  return display != nullptr && (covers_display(window, display->frame) || fills_display(window, display->frame));
}

// The fullscreen test for another process's window: display-sized, then on a
// fullscreen space, or, when the space functions cannot tell, fullscreen by
// its accessibility attribute while the process is trusted.
bool other_window_fullscreen(const FocusSources& sources, const WindowEntry& entry,
                             const std::vector<DisplayInfo>& displays) {
  // A small window ends here without a question to the space functions, and does not count even
  // when it is on a fullscreen space.
  if (!display_sized(entry.bounds, display_of(entry.bounds, displays))) return false;
  if (auto sky = sky_window_on_fullscreen_space(sources, entry.wid)) return *sky;
  Accessibility& ax = sources.desktop().accessibility();
  // An unknown answer compares unequal to true, so covering the display is not enough here, as it
  // is for the focused window.
  return ax.is_process_trusted() && ax_window_fullscreen(ax, entry.pid, entry.wid) == true;
}

// The program itself is frontmost (its windows are never candidates): no
// focus, with the program's window that has it (the settings window), as
// its accessibility interface names it, when it is on screen.
FocusEvent own_window_in_front(const FocusSources& sources, const std::vector<WindowEntry>& windows, std::int32_t own) {
  Accessibility& ax = sources.desktop().accessibility();
  const auto application = ax.create_application(own);
  if (!application) return FocusEvent::no_focus();
  const auto value = ax.copy_attribute(*application, kAxFocusedWindowAttribute);
  const auto* element = value ? std::get_if<AxElement>(&*value) : nullptr;
  const auto wid = element != nullptr ? ax.window_number(*element) : std::nullopt;
  if (!wid || *wid == 0) return FocusEvent::no_focus();
  // The candidate filter drops the program's own windows, so the layer and strip tests are made
  // again here.
  for (const WindowEntry& entry : windows) {
    if (entry.wid == *wid && entry.pid == own && entry.layer == 0 && !is_thin_strip(entry.bounds))
      return FocusEvent::no_focus_in_own(summary_of(entry));
  }
  return FocusEvent::no_focus();
}

}  // namespace

// On a display {0, 0, 1000, 800} the window {2, 2, 996, 796} still covers, as its right and bottom
// edges are at 998 and 798. A right edge at 997.5 falls short.
bool covers_display(const Rect& window, const Rect& display) {
  return window.x <= display.x + kCoverSlack && window.y <= display.y + kCoverSlack &&
         window.x + window.width >= display.x + display.width - kCoverSlack &&
         window.y + window.height >= display.y + display.height - kCoverSlack;
}

bool fills_display(const Rect& window, const Rect& display) {
  const double display_area = display.width * display.height;
  // Written so that a NaN area also returns false, before the division.
  if (!(display_area > 0)) return false;
  return window.width * window.height / display_area >= kFillShare;
}

// The result points into the vector passed in, and snapshot_focus compares such pointers to tell
// displays apart, so the vector must stay unchanged while they are in use.
const DisplayInfo* display_of(const Rect& window, const std::vector<DisplayInfo>& displays) {
  const double cx = window.centre_x();
  const double cy = window.centre_y();
  for (const DisplayInfo& display : displays) {
    if (display.frame.contains_point(cx, cy)) return &display;
  }
  return nullptr;
}

bool app_windows_contiguous(const std::vector<const WindowEntry*>& candidates, std::int32_t pid) {
  // The size marks "not found", and a process without candidates counts as contiguous. For owners
  // 200, 100, 100, 200, 100 and pid 100 the span is 1 to 4, and the 200 at index 3 breaks it.
  std::size_t first = candidates.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i]->pid != pid) continue;
    if (first == candidates.size()) first = i;
    last = i;
  }
  if (first == candidates.size()) return true;
  for (std::size_t i = first; i <= last; ++i) {
    if (candidates[i]->pid != pid) return false;
  }
  return true;
}

std::optional<bool> sky_window_on_fullscreen_space(const FocusSources& sources, std::uint32_t wid) {
  return sources.spaces().window_on_fullscreen_space(wid);
}

bool sky_active_space_is_mission_control(const FocusSources& sources) {
  return sources.spaces().active_space_is_system_overview();
}

FocusEvent snapshot_focus(const FocusSources& sources, const std::vector<DisplayInfo>& displays,
                          std::optional<std::uint32_t> hint) {
  // The overview comes first: it shows also while no application is frontmost.
  if (sky_active_space_is_mission_control(sources)) return FocusEvent::system_overview();

  WindowServer& server = sources.desktop().window_server();
  const std::int32_t front = frontmost_pid(server);
  if (front <= 0) return FocusEvent::no_focus();

  const std::int32_t own = server.own_pid();
  const std::vector<WindowEntry> windows = on_screen_windows(server);
  std::vector<const WindowEntry*> candidates;
  candidates.reserve(windows.size());
  for (const WindowEntry& entry : windows) {
    if (is_candidate(entry, own)) candidates.push_back(&entry);
  }

  const WindowEntry* focused = nullptr;
  if (hint) {
    for (const WindowEntry* entry : candidates) {
      if (entry->wid == *hint && entry->pid == front) {
        focused = entry;
        break;
      }
    }
  }
  // A missing or refused hint lands here, where the first match is the process's frontmost
  // candidate.
  if (focused == nullptr) {
    for (const WindowEntry* entry : candidates) {
      if (entry->pid == front) {
        focused = entry;
        break;
      }
    }
  }
  if (focused == nullptr) {
    if (front == own) return own_window_in_front(sources, windows, own);
    return FocusEvent::no_focus();
  }

  const DisplayInfo* display = display_of(focused->bounds, displays);
  FullscreenCheck check;
  check.wid = focused->wid;
  check.covers_display = display != nullptr && covers_display(focused->bounds, display->frame);
  check.sky = sky_window_on_fullscreen_space(sources, focused->wid);

  // Covering is only the starting value. A space answer replaces it either way; without one,
  // accessibility may replace it, and an unknown accessibility answer leaves it standing. So a
  // window that fills but does not cover needs a yes from one of the two.
  bool fullscreen = check.covers_display;
  if (check.sky) {
    fullscreen = *check.sky;
  } else {
    Accessibility& ax = sources.desktop().accessibility();
    if (display_sized(focused->bounds, display) && ax.is_process_trusted()) {
      check.ax = ax_window_fullscreen(ax, front, focused->wid);
      fullscreen = check.ax.value_or(check.covers_display);
    }
  }
  note_fullscreen_check(focused->owner_name, front, check);

  WindowInfo info;
  info.owner_name = focused->owner_name;
  info.display_id = display != nullptr ? display->id : std::string();
  info.frame = focused->bounds;
  info.wid = focused->wid;
  info.pid = front;
  info.fullscreen = fullscreen;
  info.z_order.reserve(candidates.size());
  // The displays whose topmost candidate was passed already: a fullscreen
  // window further back is hidden (the list may hold windows nobody sees).
  std::vector<const DisplayInfo*> topped;
  for (const WindowEntry* entry : candidates) {
    info.z_order.push_back(entry->wid);
    const DisplayInfo* on = display_of(entry->bounds, displays);
    const bool topmost = std::find(topped.begin(), topped.end(), on) == topped.end();
    // Recorded before the focused window is skipped, so that window and its siblings also hide
    // what lies behind them on their display. Windows on no display share one null entry, and the
    // size test refuses them later.
    if (topmost) topped.push_back(on);
    if (entry == focused) continue;
    if (entry->pid == front) {
      info.same_app_windows.push_back(summary_of(*entry));
    } else {
      info.other_app_windows.push_back(summary_of(*entry));
      // The topmost test stands first to spare hidden windows the space and accessibility calls.
      if (topmost && other_window_fullscreen(sources, *entry, displays)) info.fullscreen_rects.push_back(entry->bounds);
    }
  }
  info.app_windows_contiguous = app_windows_contiguous(candidates, front);
  return FocusEvent::focused(std::move(info));
}

FocusEvent snapshot_focus_timed(const FocusSources& sources, const std::vector<DisplayInfo>& displays,
                                std::optional<std::uint32_t> hint) {
  const auto start = sources.now();
  FocusEvent event = snapshot_focus(sources, displays, hint);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(sources.now() - start);
  if (took >= kSlowSnapshot) {
    log::warn(kLogTarget, "focus snapshot slow: {}ms (WindowServer/AX stall, post-wake?)", took.count());
  }
  return event;
}

}  // namespace tessmar::platform::focus
