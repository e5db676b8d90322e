/*
 * Simulates overlay windows on top of a shared State that holds the overlay records, the
 * front-to-back window list, the call log and the faults a test has set up. build() creates a
 * record and returns a window object that knows just its number and label; later calls look the
 * record up again under the state's lock. Changes go through Access::apply, which logs the call
 * first and then edits the record unless the overlay is destroyed. The ordering calls also
 * rearrange the window list, where detachment and slip rules come into play. Records stay in the
 * state after their window objects are gone.
 */
#include "support/platform/sim/overlay_windows.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tessmar::platform::sim {

namespace {

const WindowColor kWindowBackground = WindowColor::srgb(0.93, 0.93, 0.93);

// The numbers are printed in their shortest form, so opaque orange reads "srgb(1, 0.5, 0, 1)".
std::string color_text(const WindowColor& c) {
  if (c.clear) return "clear";
  return fmt::format("srgb({}, {}, {}, {})", c.red, c.green, c.blue, c.alpha);
}

// The calls shared by the framework window and its native window.
class Access {
 public:
  // Keeps the overlay's number rather than a pointer to its record, so each access has to find the
  // record again and notices when it is destroyed.
  Access(std::shared_ptr<State> state, std::int64_t number, std::string label)
      : state_(std::move(state)), number_(number), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  std::int64_t number() const { return number_; }

  // Records the call and runs `change` on the overlay unless it was destroyed.
  template <class F>
  bool apply(std::string op, std::string args, F&& change) {
    // Held until `change` has returned, so the log entry and its effect cannot be separated by
    // another thread. The callbacks work on the State they are handed and take no lock of their
    // own.
    std::lock_guard lock(state_->m);
    auto it = state_->overlays.find(number_);
    // Worked out before the change runs: the first destroy() is therefore logged as a call on a
    // live overlay, and the calls after it as calls after destruction.
    const bool gone = it == state_->overlays.end() || it->second.state.destroyed;
    state_->record(label_, std::move(op), std::move(args), gone);
    if (gone) return false;
    change(*state_, it->second);
    return true;
  }

  // The window object ends (off the main thread: a fault of its owner).
  void release() {
    std::lock_guard lock(state_->m);
    // The record is marked, not erased, and a destroyed overlay is marked as well. This is how a
    // test can tell a destroyed window from one whose object has also gone.
    if (auto it = state_->overlays.find(number_); it != state_->overlays.end()) it->second.state.released = true;
    if (!state_->main_loop.is_main_thread()) ++state_->off_main_thread_calls;
  }

  // Reads leave no entry in the call log. The type of `otherwise` is that of f's result, and it is
  // returned once the overlay is destroyed.
  template <class F>
  auto read(F&& f, decltype(f(std::declval<const OverlayRec&>())) otherwise) const {
    std::lock_guard lock(state_->m);
    auto it = state_->overlays.find(number_);
    if (it == state_->overlays.end() || it->second.state.destroyed) return otherwise;
    return f(it->second);
  }

 private:
  std::shared_ptr<State> state_;
  std::int64_t number_;
  std::string label_;
};

// A detached overlay uses up one of the orderings it ignores; true when this
// ordering is to be ignored.
bool ignore_ordering(OverlayRec& rec) {
  // 0 means not detached, a positive count is the number of orderings still to ignore, and a
  // negative one is not counted down. With a count of 1, this call lowers it to 0 and clears the
  // flag but still returns true; the next ordering is the first to take effect.
  if (rec.detached_orderings == 0) return false;
  if (rec.detached_orderings > 0) --rec.detached_orderings;
  if (rec.detached_orderings == 0) rec.state.detached = false;
  return true;
}

// The list runs from front to back, so index 0 is the frontmost window. Removing the number first
// keeps it from being listed twice.
void put_front(State& s, OverlayRec& rec) {
  s.z_remove(rec.state.number);
  s.z.insert(s.z.begin(), rec.state.number);
  rec.state.on_screen = true;
}

void put_below(State& s, OverlayRec& rec, std::int64_t anchor) {
  const auto number = rec.state.number;
  s.z_remove(number);
  rec.state.on_screen = true;
  // Looked up after the overlay has left the list, so its old place cannot shift the index. With
  // 11, 21, 12 and anchor 21 the index is 1, and the overlay goes in at 2, between 21 and 12.
  auto at = anchor == 0 ? std::nullopt : s.z_on_screen_index(anchor);
  // Without an anchor on screen there is no gap to slip into, so the slip rules are neither
  // applied nor used up.
  if (!at) {
    s.z.push_back(number);
    return;
  }
  s.z.insert(s.z.begin() + static_cast<std::ptrdiff_t>(*at + 1), number);
  // A foreign window that slips in between.
  for (auto it = s.slips.begin(); it != s.slips.end(); ++it) {
    // A rule without a label applies to any overlay.
    if (it->label && *it->label != rec.state.label) continue;
    // Passes over a foreign window that no longer exists or is the anchor itself, which cannot
    // come between itself and the overlay. The rule is kept.
    if (!s.windows.contains(it->foreign) || static_cast<std::int64_t>(it->foreign) == anchor) continue;
    s.z_remove(it->foreign);
    // The index has to be found again: if the foreign window was in front of the anchor, taking it
    // out moved the anchor forward by one. Inserting behind the anchor then pushes the overlay
    // back one place.
    auto anchor_at = s.z_on_screen_index(anchor);
    s.z.insert(s.z.begin() + static_cast<std::ptrdiff_t>(*anchor_at + 1), it->foreign);
    // Erasing invalidates the iterator, so the loop must end here. It ends for a persistent rule
    // too: one ordering applies at most one rule.
    if (it->mode == SlipMode::Once) s.slips.erase(it);
    break;
  }
}

void put_above(State& s, OverlayRec& rec, std::int64_t other) {
  const auto number = rec.state.number;
  s.z_remove(number);
  rec.state.on_screen = true;
  auto at = other == 0 ? std::nullopt : s.z_on_screen_index(other);
  // Inserting at the other window's own index pushes that window back: 11, 21, 12 with 21 gives
  // 11, overlay, 21, 12.
  s.z.insert(at ? s.z.begin() + static_cast<std::ptrdiff_t>(*at) : s.z.begin(), number);
}

void take_out(State& s, OverlayRec& rec) {
  s.z_remove(rec.state.number);
  rec.state.on_screen = false;
}

class SimNativeWindow final : public NativeWindow {
 public:
  explicit SimNativeWindow(Access& access) : a_(access) {}

  void set_opaque(bool opaque) override {
    a_.apply("set_opaque", fmt::format("{}", opaque), [&](State&, OverlayRec& r) { r.state.opaque = opaque; });
  }
  void set_background_color(const WindowColor& color) override {
    a_.apply("set_background_color", color_text(color), [&](State&, OverlayRec& r) { r.state.background = color; });
  }
  void set_has_shadow(bool has_shadow) override {
    a_.apply("set_has_shadow", fmt::format("{}", has_shadow),
             [&](State&, OverlayRec& r) { r.state.has_shadow = has_shadow; });
  }
  void set_ignores_mouse_events(bool ignores) override {
    a_.apply("set_ignores_mouse_events", fmt::format("{}", ignores),
             [&](State&, OverlayRec& r) { r.state.ignores_mouse = ignores; });
  }
  void set_collection_behavior(std::uint64_t behavior) override {
    a_.apply("set_collection_behavior", fmt::format("{}", behavior),
             [&](State&, OverlayRec& r) { r.state.collection_behavior = behavior; });
  }
  void set_alpha(double alpha) override {
    a_.apply("set_alpha", fmt::format("{}", alpha), [&](State&, OverlayRec& r) { r.state.alpha = alpha; });
  }
  double alpha() const override {
    return a_.read([](const OverlayRec& r) { return r.state.alpha; }, 0.0);
  }
  void set_alpha_animated(double alpha, double duration_seconds) override {
    a_.apply("set_alpha_animated", fmt::format("{} {}", alpha, duration_seconds), [&](State&, OverlayRec& r) {
      // No time passes in the simulation: the final alpha applies at once, and the duration is
      // just remembered for the tests.
      r.state.alpha = alpha;
      r.state.last_animation_seconds = duration_seconds;
    });
  }
  // Recorded on both windows: "cross_fade 0.4 0.18 from overlay-1-a" on the
  // incoming one, "cross_fade_out 0 0.18" on the outgoing one.
  void cross_fade(NativeWindow& outgoing, double alpha, double duration_seconds) override {
    auto* other = dynamic_cast<SimNativeWindow*>(&outgoing);
    // A window of another kind has no record to edit here, so the fade is made of two ordinary
    // animated alpha changes.
    if (other == nullptr) {
      outgoing.set_alpha_animated(0.0, duration_seconds);
      set_alpha_animated(alpha, duration_seconds);
      return;
    }
    a_.apply("cross_fade", fmt::format("{} {} from {}", alpha, duration_seconds, other->a_.label()),
             [&](State&, OverlayRec& r) {
               r.state.alpha = alpha;
               r.state.last_animation_seconds = duration_seconds;
             });
    // A separate call with its own lookup, so the outgoing window fades even when the incoming one
    // is already destroyed.
    other->a_.apply("cross_fade_out", fmt::format("0 {}", duration_seconds), [&](State&, OverlayRec& r) {
      r.state.alpha = 0.0;
      r.state.last_animation_seconds = duration_seconds;
    });
  }
  void order_front_regardless() override {
    a_.apply("order_front_regardless", "", [](State& s, OverlayRec& r) {
      // An ignored ordering still shows up in the call log, because apply() records before it runs
      // this.
      if (!ignore_ordering(r)) put_front(s, r);
    });
  }
  void order_out() override {
    a_.apply("order_out", "", [](State& s, OverlayRec& r) { take_out(s, r); });
  }
  void order_window(WindowOrderingMode mode, std::int64_t relative_to) override {
    const char* name = mode == WindowOrderingMode::Below   ? "below"
                       : mode == WindowOrderingMode::Above ? "above"
                                                           : "out";
    a_.apply("order_window", fmt::format("{} {}", name, relative_to), [&](State& s, OverlayRec& r) {
      // Handled before the detachment check, so ordering out works on a detached overlay and does
      // not use up its count.
      if (mode == WindowOrderingMode::Out) {
        take_out(s, r);
        return;
      }
      if (ignore_ordering(r)) return;
      if (mode == WindowOrderingMode::Below)
        put_below(s, r, relative_to);
      else
        put_above(s, r, relative_to);
    });
  }
  // Returns 0 once destroyed, which order_window() in turn treats as no anchor.
  std::int64_t window_number() const override {
    return a_.read([](const OverlayRec& r) { return r.state.number; }, std::int64_t{0});
  }

 private:
  // Refers to the Access inside the owning SimOverlayWindow, so it must not be used after that
  // window is gone.
  Access& a_;
};

class SimOverlayWindow final : public OverlayWindow {
 public:
  SimOverlayWindow(std::shared_ptr<State> state, std::int64_t number, std::string label, bool has_native)
      : access_(std::move(state), number, std::move(label)), native_(access_), has_native_(has_native) {}
  ~SimOverlayWindow() override { access_.release(); }
  // A copy's native_ would still refer to the access_ of the window it was copied from.
  SimOverlayWindow(const SimOverlayWindow&) = delete;
  SimOverlayWindow& operator=(const SimOverlayWindow&) = delete;

  const std::string& label() const override { return access_.label(); }
  NativeWindow* native() override { return has_native_ ? &native_ : nullptr; }

  bool set_position(double x, double y) override {
    return access_.apply("set_position", fmt::format("{} {}", x, y), [&](State&, OverlayRec& r) {
      r.state.frame.x = x;
      r.state.frame.y = y;
    });
  }
  bool set_size(double width, double height) override {
    return access_.apply("set_size", fmt::format("{} {}", width, height), [&](State&, OverlayRec& r) {
      r.state.frame.width = width;
      r.state.frame.height = height;
    });
  }
  bool destroy() override {
    return access_.apply("destroy", "", [](State& s, OverlayRec& r) {
      take_out(s, r);
      r.state.destroyed = true;
      r.detached_orderings = 0;
    });
  }

 private:
  // Must stay ahead of native_, which is constructed from a reference to it.
  Access access_;
  SimNativeWindow native_;
  bool has_native_;
};

}  // namespace

std::unique_ptr<OverlayWindow> SimOverlayWindows::build(const std::string& label, const core::displays::Rect& frame) {
  std::lock_guard lock(state_->m);
  auto& s = *state_;
  const bool label_fails = std::any_of(s.fail_build_labels.begin(), s.fail_build_labels.end(),
                                       [&](const std::string& part) { return label.find(part) != std::string::npos; });
  if (s.fail_next_builds > 0 || label_fails) {
    // A build that fails because of its label uses up one of the counted failures as well.
    if (s.fail_next_builds > 0) --s.fail_next_builds;
    s.record(label, "build_failed", "", false);
    return nullptr;
  }
  while (s.number_in_use(s.next_overlay_number)) ++s.next_overlay_number;
  // The loop above has skipped numbers in use, so the overlay cannot share one with another
  // window.
  const auto number = s.next_overlay_number++;
  const bool has_native = s.missing_native_next <= 0;
  if (!has_native) --s.missing_native_next;
  OverlayRec rec;
  rec.state.label = label;
  rec.state.number = number;
  rec.state.frame = frame;
  rec.state.has_native = has_native;
  rec.state.background = kWindowBackground;
  // The number is not put into the window list here; the overlay joins it at its first effective
  // ordering.
  s.overlays.emplace(number, std::move(rec));
  s.record(label, "build", fmt::format("{} {} {} {}", frame.x, frame.y, frame.width, frame.height), false);
  return std::make_unique<SimOverlayWindow>(state_, number, label, has_native);
}

}  // namespace tessmar::platform::sim
