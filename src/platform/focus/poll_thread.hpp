#pragma once
// The focus polling thread "tessmar-focus-poll": a snapshot without a hint
// every period (140 ms plus the snapshot's own time), sent to the engine,
// until a send fails. When the window server announces its changes
// (WindowServer::announces_changes), a snapshot follows a change instead:
// the thread sleeps while nothing changes, and the period is the shortest
// time between two snapshots, except that a move of the frontmost window
// (WindowServer::wait_for_focus_change) is followed at once, so that the
// engine learns of a focus change as soon as the server tells of it.

#include <chrono>
#include <memory>

#include "platform/focus/focus_sender.hpp"
#include "platform/focus/focus_sources.hpp"
#include "platform/focus/thread_control.hpp"
#include "platform/shared_displays.hpp"

namespace tessmar::platform::focus {

inline constexpr char kPollThreadName[] = "tessmar-focus-poll";
inline constexpr std::chrono::milliseconds kPollPeriod{140};
// How long a wait for an announced change lasts before it is asked again
// (no snapshot is taken then).
inline constexpr std::chrono::milliseconds kQuietRecheck{30000};

// Starts the thread detached and returns at once. The thread copies the
// shared display list before each snapshot. It ends when a send fails or a
// stop is requested; a thread that cannot be spawned is dropped silently (the
// returned control then reads as ended).
std::shared_ptr<ThreadControl> start_polling(std::shared_ptr<const FocusSources> sources, FocusSender sender,
                                             std::shared_ptr<const SharedDisplays> displays,
                                             std::chrono::milliseconds period = kPollPeriod);

}  // namespace tessmar::platform::focus
