// The reveal combinations: both bits required, extra bits ignored, Off and
// Custom never held.
#include "platform/reveal/combination.hpp"

#include <gtest/gtest.h>

#include "platform/event_tap.hpp"

namespace tessmar::platform::reveal {
namespace {

constexpr std::uint64_t kFn = kEventFlagMaskSecondaryFn;
constexpr std::uint64_t kCtrl = kEventFlagMaskControl;
constexpr std::uint64_t kAlt = kEventFlagMaskAlternate;
constexpr std::uint64_t kShift = kEventFlagMaskShift;
constexpr std::uint64_t kCmd = kEventFlagMaskCommand;
constexpr std::uint64_t kCaps = kEventFlagMaskAlphaShift;
// Every flag named above, so the "Off", "Custom" and empty rows fail because of their mode and not
// for want of a flag.
constexpr std::uint64_t kAll = kFn | kCtrl | kAlt | kShift | kCmd | kCaps;

// One case: the mode text, the flags passed in and the expected answer.
struct Row {
  const char* mode;
  std::uint64_t flags;
  bool held;
};

// Both two-key modes are tried with their exact keys, with extra keys, with one key alone and with
// a wrong partner, such as Control and Shift for "Ctrl+Alt".
TEST(RevealCombination, Table) {
  const Row rows[] = {
      {"Fn", kFn, true},
      {"Fn", kFn | kShift | kCmd, true},
      {"Fn", 0, false},
      {"Fn", kCtrl | kAlt | kShift, false},
      {"Ctrl+Alt", kCtrl | kAlt, true},
      {"Ctrl+Alt", kCtrl | kAlt | kCmd, true},
      {"Ctrl+Alt", kCtrl, false},
      {"Ctrl+Alt", kAlt, false},
      {"Ctrl+Alt", kCtrl | kShift, false},
      {"Ctrl+Shift", kCtrl | kShift, true},
      {"Ctrl+Shift", kCtrl | kShift | kFn | kCaps, true},
      {"Ctrl+Shift", kShift, false},
      {"Ctrl+Shift", kCtrl | kAlt, false},
      {"Off", kAll, false},
      {"Custom", kAll, false},
      {"", kAll, false},
      {"fn", kFn, false},  // modes are exact texts
  };
  for (const auto& r : rows) {
    // EXPECT lets the loop go on, so one run reports every failing row. The rows share this line,
    // so the message has to name the mode and flags.
    EXPECT_EQ(combination_held(r.mode, r.flags), r.held) << r.mode << " flags=0x" << std::hex << r.flags;
  }
}

}  // namespace
}  // namespace tessmar::platform::reveal
