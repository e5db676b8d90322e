#pragma once
// The accessibility focus thread "tessmar-focus-ax": keeps an observer of the
// frontmost application's focused-window and main-window changes on its own
// run loop and sends a snapshot, hinted with the notified window, for each
// notification.

#include <chrono>
#include <memory>
#include <string_view>

#include "platform/accessibility.hpp"
#include "platform/focus/focus_sender.hpp"
#include "platform/focus/focus_sources.hpp"
#include "platform/focus/thread_control.hpp"
#include "platform/shared_displays.hpp"

namespace tessmar::platform::focus {

inline constexpr char kAxThreadName[] = "tessmar-focus-ax";
// How long the thread's run loop runs between two checks of the frontmost
// process (it returns earlier once a notification was handled).
inline constexpr std::chrono::milliseconds kAxRunSlice{150};
// The run loop's time while an observer is in place on a backend whose
// observers report a change of the frontmost process themselves (see
// WindowServer::announces_changes): the run loop returns then, so the thread
// wakes on its own only now and then.
inline constexpr std::chrono::milliseconds kAxQuietSlice{30000};

// The observer callback's context: what a notification needs for its
// snapshot. Lives as long as the thread.
struct AxCtx {
  std::shared_ptr<const FocusSources> sources;
  FocusSender sender;
  std::shared_ptr<const SharedDisplays> displays;
};

// The observer callback: a snapshot hinted with the notified element's window
// number (none when the number cannot be read or is 0), sent with the
// context's sender; a failed send is ignored. Nothing for a null context.
// Never throws.
void ax_callback(const AxCtx* ctx, const AxElement& element, std::string_view notification);

// Starts the thread detached and returns at once. It runs until a stop is
// requested or the backend's run loop finishes; in the program, until the
// process ends. A thread that cannot be spawned is dropped silently.
std::shared_ptr<ThreadControl> start_ax(std::shared_ptr<const FocusSources> sources, FocusSender sender,
                                        std::shared_ptr<const SharedDisplays> displays,
                                        std::chrono::milliseconds run_slice = kAxRunSlice);

}  // namespace tessmar::platform::focus
