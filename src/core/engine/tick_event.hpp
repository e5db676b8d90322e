#pragma once
// What a tick of the time triggers reports, in the order it happened.

#include <cstdint>
#include <variant>

namespace tessmar::core::engine {

struct TickEvent {
  // A RemindBreak action fired.
  struct RestBreakRemind {
    bool operator==(const RestBreakRemind&) const = default;
  };
  // A ForceBreak action started a break of `minutes` (the action's value as stored).
  struct ForceBreakStart {
    std::uint32_t minutes = 0;
    bool operator==(const ForceBreakStart&) const = default;
  };
  // The tick ended a forced break whose time was up.
  struct ForceBreakEnd {
    bool operator==(const ForceBreakEnd&) const = default;
  };
  using Value = std::variant<RestBreakRemind, ForceBreakStart, ForceBreakEnd>;
  Value value;

  static TickEvent rest_break_remind() { return TickEvent{RestBreakRemind{}}; }
  static TickEvent force_break_start(std::uint32_t minutes) { return TickEvent{ForceBreakStart{minutes}}; }
  static TickEvent force_break_end() { return TickEvent{ForceBreakEnd{}}; }
  bool operator==(const TickEvent&) const = default;
};

}  // namespace tessmar::core::engine
