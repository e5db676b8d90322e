// The reveal combinations: both bits required, extra bits ignored, Off and
// Custom never held.
#include "platform/reveal/combination.hpp"

#include <gtest/gtest.h>

#include "platform/event_tap.hpp"

namespace tessmar::platform::reveal {
namespace {

constexpr std::uint64_t Fn = kEventFlagMaskSecondaryFn;
constexpr std::uint64_t Ctrl = kEventFlagMaskControl;
constexpr std::uint64_t Alt = kEventFlagMaskAlternate;
constexpr std::uint64_t Shift = kEventFlagMaskShift;
constexpr std::uint64_t Cmd = kEventFlagMaskCommand;
constexpr std::uint64_t Caps = kEventFlagMaskAlphaShift;
constexpr std::uint64_t All = Fn | Ctrl | Alt | Shift | Cmd | Caps;

struct Row {
  const char* mode;
  std::uint64_t flags;
  bool held;
};

TEST(RevealCombination, Table) {
  const Row rows[] = {
      {"Fn", Fn, true},
      {"Fn", Fn | Shift | Cmd, true},
      {"Fn", 0, false},
      {"Fn", Ctrl | Alt | Shift, false},
      {"Ctrl+Alt", Ctrl | Alt, true},
      {"Ctrl+Alt", Ctrl | Alt | Cmd, true},
      {"Ctrl+Alt", Ctrl, false},
      {"Ctrl+Alt", Alt, false},
      {"Ctrl+Alt", Ctrl | Shift, false},
      {"Ctrl+Shift", Ctrl | Shift, true},
      {"Ctrl+Shift", Ctrl | Shift | Fn | Caps, true},
      {"Ctrl+Shift", Shift, false},
      {"Ctrl+Shift", Ctrl | Alt, false},
      {"Off", All, false},
      {"Custom", All, false},
      {"", All, false},
      {"fn", Fn, false},  // modes are exact texts
  };
  for (const auto& r : rows) {
    EXPECT_EQ(combination_held(r.mode, r.flags), r.held) << r.mode << " flags=0x" << std::hex << r.flags;
  }
}

}  // namespace
}  // namespace tessmar::platform::reveal
