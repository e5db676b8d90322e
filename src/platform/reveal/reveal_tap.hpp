#pragma once
// The hold-to-reveal modifier tap: a listen-only tap on modifier changes, on
// its own thread "tessmar-reveal-tap", that sends the user command
// TempReveal(pressed) whenever the reveal combination of the current mode
// becomes held or released.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string_view>

#include "log/targets.hpp"
#include "platform/desktop.hpp"
#include "platform/engine_channel/platform_msg.hpp"
#include "platform/reveal/pressed_flag.hpp"
#include "platform/reveal/shared_mode.hpp"
#include "result.hpp"

namespace tessmar::platform::reveal {

inline constexpr std::string_view kLogTarget = log::targets::kReveal;
inline constexpr char kTapThreadName[] = "tessmar-reveal-tap";

// What the tap callback works with.
struct TapContext {
  TapContext(engine_channel::MsgSender sender, std::shared_ptr<const SharedMode> mode, PressedFlag pressed)
      : sender(std::move(sender)), mode(std::move(mode)), pressed(std::move(pressed)) {}

  engine_channel::MsgSender sender;
  std::shared_ptr<const SharedMode> mode;
  PressedFlag pressed;
  // The tap, once it exists, so that the callback can switch it on again.
  std::atomic<EventTap*> tap{nullptr};
};

// One event delivered to the tap:
// - a tap-disabled notification: the tap is switched on again, the warning
//   "reveal tap re-enabled after system disable ({type}); resync pressed
//   state" is logged, the flag is cleared and TempReveal(false) is sent,
//   whether or not a press was reported before;
// - a flags change: the combination of the current mode is tested and, when
//   the answer differs from the flag, the flag takes it and TempReveal with
//   it is sent; otherwise nothing is sent.
// A failed send is ignored. Never throws.
void on_tap_event(TapContext& ctx, std::uint32_t type, std::uint64_t flags) noexcept;

struct TapStart {
  PressedFlag pressed;
  // Ready once the thread has ended (the tap could not be made, or the
  // desktop's run loop finished).
  std::shared_future<void> ended;
};

// Starts the thread detached and returns the pressed flag at once. When the
// tap cannot be created the thread logs the warning "reveal modifier tap
// unavailable (Input Monitoring permission?); Fn preset inert, Custom binding
// still works" and ends; it is not retried. Fails with "spawn reveal tap
// thread" when the thread cannot be started. The desktop must outlive the
// thread.
Result<TapStart> start(Desktop& desktop, engine_channel::MsgSender sender, std::shared_ptr<const SharedMode> mode);

}  // namespace tessmar::platform::reveal
