#pragma once
// A listen-only, system-wide event tap on modifier-key changes.

#include <cstdint>
#include <functional>
#include <memory>

#include "result.hpp"

namespace tessmar::platform {

// Event types, with the system's values.
inline constexpr std::uint32_t kEventTypeFlagsChanged = 12;
// Delivered to the tap's callback when the system switched the tap off.
inline constexpr std::uint32_t kEventTypeTapDisabledByTimeout = 0xFFFFFFFEu;
inline constexpr std::uint32_t kEventTypeTapDisabledByUserInput = 0xFFFFFFFFu;

// Modifier flag bits of an event, with the system's values.
inline constexpr std::uint64_t kEventFlagMaskAlphaShift = 0x10000;
inline constexpr std::uint64_t kEventFlagMaskShift = 0x20000;
inline constexpr std::uint64_t kEventFlagMaskControl = 0x40000;
inline constexpr std::uint64_t kEventFlagMaskAlternate = 0x80000;
inline constexpr std::uint64_t kEventFlagMaskCommand = 0x100000;
inline constexpr std::uint64_t kEventFlagMaskSecondaryFn = 0x800000;

// Called for each event: its type (kEventTypeFlagsChanged, or one of the two
// tap-disabled types, whose flags carry nothing) and its modifier flags.
// Runs on the thread whose run loop holds the tap. Must not throw. A
// listen-only tap cannot change or swallow events.
using TapCallback = std::function<void(std::uint32_t type, std::uint64_t flags)>;

class EventTap {
 public:
  virtual ~EventTap() = default;

  // Switches the tap on or off. A tap is created off; the system switches a
  // tap off by itself (timeout, user input) and says so through the callback.
  // Safe from the callback.
  virtual void set_enabled(bool enabled) = 0;
  virtual bool is_enabled() const = 0;

  // Adds the tap's run-loop source to the calling thread's run loop (in the
  // common modes); events are then delivered inside that thread's
  // RunLoops::run_current. False when no source can be made.
  virtual bool add_to_current_run_loop() = 0;
};

class EventTaps {
 public:
  virtual ~EventTaps() = default;

  // Creates a listen-only tap at the head of the HID event stream for
  // flags-changed events. Fails (with a description) when the process may not
  // watch input (no Input Monitoring permission) or the system refuses.
  virtual Result<std::unique_ptr<EventTap>> create_flags_changed_tap(TapCallback callback) = 0;
};

}  // namespace tessmar::platform
