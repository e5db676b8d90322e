/*
 * Turns raw XInput2 key events into modifier flags and hands them to a callback.
 * create_flags_changed_tap checks the server, then builds a TapSource that owns the connection and
 * an X11EventTap that registers it with the run loops. dispatch drains the connection, feeds key
 * events to ModifierState and calls back with the combined flags while the tap is enabled. A new
 * tap reports nothing until it has been both added to a run loop and enabled. The key code table
 * behind ModifierState is rebuilt when the keyboard mapping changes.
 */
#include "platform/x11/event_tap.hpp"

#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "platform/x11/errors.hpp"

namespace tessmar::platform::x11 {
namespace {

// The first level of a key that holds a modifier symbol decides its flag. The mapping is one flat
// array with per_code symbols for each key, so with min_keycode 8 and per_code 4, key code 37 owns
// entries 116 to 119. Without a mapping every entry stays 0 and no key counts as a modifier.
std::array<std::uint64_t, 256> read_key_flags(Display* display) {
  std::array<std::uint64_t, 256> flags{};
  int min_keycode = 0;
  int max_keycode = 0;
  XDisplayKeycodes(display, &min_keycode, &max_keycode);
  int per_code = 0;
  const int count = max_keycode - min_keycode + 1;
  const XMemory<KeySym> syms{XGetKeyboardMapping(display, static_cast<KeyCode>(min_keycode), count, &per_code)};
  if (!syms) return flags;
  for (int code = min_keycode; code <= max_keycode && code < 256; ++code) {
    for (int level = 0; level < per_code; ++level) {
      const KeySym sym = syms.get()[(code - min_keycode) * per_code + level];
      if (std::uint64_t flag = modifier_flag_for_keysym(sym)) {
        flags[static_cast<std::size_t>(code)] = flag;
        break;
      }
    }
  }
  return flags;
}

class TapSource final : public EventSource {
 public:
  TapSource(std::unique_ptr<Connection> connection, int xi_opcode, TapCallback callback)
      : connection_(std::move(connection)), xi_opcode_(xi_opcode), callback_(std::move(callback)) {
    Display* display = connection_->display();
    state_.set_key_flags(read_key_flags(display));
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (unsigned code = 0; code < 256; ++code) {
      // One bit for each key: code 37 is bit 5 of byte 4. The key flags must be set before this,
      // as update ignores codes whose flag is 0.
      if ((keys[code / 8] & (1 << (code % 8))) != 0) state_.update(code, true);
    }
    unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask_bits, XI_RawKeyPress);
    XISetMask(mask_bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof mask_bits), mask_bits};
    XISelectEvents(display, connection_->root(), &mask, 1);
    XFlush(display);
  }

  int fd() const override { return connection_->dead() ? -1 : connection_->fd(); }

  int dispatch() override {
    if (connection_->dead()) return 0;
    Display* display = connection_->display();
    int ran = 0;
    // Drained fully, because events Xlib has already read into its queue no longer make fd
    // readable.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        state_.set_key_flags(read_key_flags(display));
        continue;
      }
      if (event.type != GenericEvent || event.xcookie.extension != xi_opcode_) continue;
      if (!XGetEventData(display, &event.xcookie)) continue;
      const int type = event.xcookie.evtype;
      if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        const bool repeat = (raw->flags & XIKeyRepeat) != 0;
        // The state is updated before enabled_ is looked at, so keys pressed or released while the
        // tap is off still count in the next report.
        if (!repeat && state_.update(static_cast<unsigned>(raw->detail), type == XI_RawKeyPress) && enabled_) {
          ran += deliver(kEventTypeFlagsChanged, state_.flags());
        }
      }
      XFreeEventData(display, &event.xcookie);
    }
    return ran;
  }

  std::atomic<bool> enabled_{false};

 private:
  int deliver(std::uint32_t type, std::uint64_t flags) {
    // An exception from the callback ends here, and the event still counts as run.
    try {
      callback_(type, flags);
    } catch (const std::exception& e) {
      log::error(log::targets::kX11Reveal, "modifier tap callback failed: {}", e.what());
    } catch (...) {
      log::error(log::targets::kX11Reveal, "modifier tap callback failed");
    }
    return 1;
  }

  std::unique_ptr<Connection> connection_;
  int xi_opcode_;
  TapCallback callback_;
  ModifierState state_;
};

class X11EventTap final : public EventTap {
 public:
  X11EventTap(X11RunLoops& run_loops, std::shared_ptr<TapSource> source)
      : run_loops_(run_loops), source_(std::move(source)) {}
  ~X11EventTap() override { run_loops_.remove_source(source_.get()); }

  void set_enabled(bool enabled) override { source_->enabled_ = enabled; }
  bool is_enabled() const override { return source_->enabled_; }
  bool add_to_current_run_loop() override {
    run_loops_.remove_source(source_.get());
    run_loops_.add_source(source_);
    return true;
  }

 private:
  // The destructor uses this, so the run loops must outlive the tap.
  X11RunLoops& run_loops_;
  std::shared_ptr<TapSource> source_;
};

}  // namespace

std::uint64_t modifier_flag_for_keysym(KeySym keysym) {
  switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R: return kEventFlagMaskShift;
    case XK_Control_L:
    case XK_Control_R: return kEventFlagMaskControl;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return kEventFlagMaskAlternate;
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R: return kEventFlagMaskCommand;
    default: return 0;
  }
}

bool ModifierState::update(unsigned keycode, bool pressed) {
  // flag_of answers 0 for codes of 256 and up, so this test also keeps the held_ index in range.
  if (flag_of(keycode) == 0) return false;
  held_[keycode] = pressed;
  return true;
}

std::uint64_t ModifierState::flags() const {
  std::uint64_t flags = 0;
  for (unsigned code = 0; code < 256; ++code) {
    if (held_[code]) flags |= key_flags_[code];
  }
  return flags;
}

Result<std::unique_ptr<EventTap>> X11EventTaps::create_flags_changed_tap(TapCallback callback) {
  if (!callback) return fail("modifier tap: no callback");
  auto connection = session_.open_connection();
  if (!connection) return fail(connection.error());
  Display* display = (*connection)->display();
  int opcode = 0;
  int event_base = 0;
  int error_base = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event_base, &error_base)) {
    return fail("the X server has no XInput extension");
  }
  // Passed in as the version wanted and overwritten with the server's: an answer of 2.0 fails the
  // check below.
  int major = 2;
  int minor = 2;
  ErrorTrap trap(display);
  if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
    return fail(fmt::format("the X server has no XInput 2.2 (it offers {}.{})", major, minor));
  }
  auto source = std::make_shared<TapSource>(std::move(*connection), opcode, std::move(callback));
  // Selecting events gets no reply, so a refusal shows only after a sync, while the trap is still
  // set.
  if (!trap.sync_ok()) return fail("the X server refused the raw key events");
  return std::unique_ptr<EventTap>(new X11EventTap(run_loops_, std::move(source)));
}

}  // namespace tessmar::platform::x11
