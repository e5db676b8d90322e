#pragma once
// The modifier-flags tap on X11: XInput2 raw key events of the master
// keyboards, selected on the root window of a connection of the tap's own,
// turned into the modifier flags of the EventTaps interface.
//
// Shift is kEventFlagMaskShift, Control kEventFlagMaskControl, Alt (and Meta)
// kEventFlagMaskAlternate, Super (and Hyper) kEventFlagMaskCommand. X has no
// modifier for the Fn key (the keyboard handles it), so the secondary-function
// flag is never reported. Every press or release of a modifier key is one
// flags-changed event; key repeats and other keys are not. The keys already
// held when the tap is made are read once (XQueryKeymap) to start from the
// right state. The tap is never switched off by the server, so the
// tap-disabled events never come.

#include "platform/x11/xlib.hpp"

#include <array>
#include <cstdint>

#include "platform/event_tap.hpp"
#include "platform/x11/run_loops.hpp"
#include "platform/x11/session.hpp"

namespace tessmar::platform::x11 {

// The flag a key symbol stands for; 0 when it is no modifier the program knows.
std::uint64_t modifier_flag_for_keysym(KeySym keysym);

// The modifier keys held, by key code, and the flags they make.
class ModifierState {
 public:
  // The flag of each key code (0 for non-modifier keys).
  void set_key_flags(const std::array<std::uint64_t, 256>& key_flags) { key_flags_ = key_flags; }
  std::uint64_t flag_of(unsigned keycode) const { return keycode < 256 ? key_flags_[keycode] : 0; }

  // Records a press or release; answers whether the key is a modifier.
  bool update(unsigned keycode, bool pressed);
  std::uint64_t flags() const;

 private:
  std::array<std::uint64_t, 256> key_flags_{};
  std::array<bool, 256> held_{};
};

class X11EventTaps final : public EventTaps {
 public:
  X11EventTaps(Session& session, X11RunLoops& run_loops) : session_(session), run_loops_(run_loops) {}

  // Fails when the server has no XInput 2.2 or the connection cannot be made.
  Result<std::unique_ptr<EventTap>> create_flags_changed_tap(TapCallback callback) override;

 private:
  Session& session_;
  X11RunLoops& run_loops_;
};

}  // namespace tessmar::platform::x11
