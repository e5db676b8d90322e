/*
 * Creates modifier taps as records in the shared State and hands out objects that hold only the
 * record's id. Enabling a tap and putting it on a run loop are edits to that record under the
 * state's mutex, and destroying the object erases it with its callback.
 */
#include "support/platform/sim/event_taps.hpp"

namespace tessmar::platform::sim {

namespace {

class SimEventTap final : public EventTap {
 public:
  SimEventTap(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
  ~SimEventTap() override {
    std::lock_guard lock(state_->m);
    state_->taps.erase(id_);
  }

  void set_enabled(bool enabled) override {
    std::lock_guard lock(state_->m);
    if (auto it = state_->taps.find(id_); it != state_->taps.end()) it->second.enabled = enabled;
  }

  bool is_enabled() const override {
    std::lock_guard lock(state_->m);
    auto it = state_->taps.find(id_);
    return it != state_->taps.end() && it->second.enabled;
  }

  bool add_to_current_run_loop() override {
    std::lock_guard lock(state_->m);
    auto it = state_->taps.find(id_);
    if (it == state_->taps.end()) return false;
    // Ties the tap to the calling thread, so call this on the thread that will run the loop.
    it->second.loop = std::this_thread::get_id();
    return true;
  }

 private:
  std::shared_ptr<State> state_;
  std::uint64_t id_;
};

}  // namespace

Result<std::unique_ptr<EventTap>> SimEventTaps::create_flags_changed_tap(TapCallback callback) {
  std::lock_guard lock(state_->m);
  if (state_->tap_creation_fails) return fail("event tap refused (no input monitoring permission)");
  const auto id = state_->next_source++;
  // Starts disabled and on no run loop; the owner must set both before events can arrive.
  state_->taps.emplace(id, TapRec{std::move(callback), false, std::nullopt});
  return std::unique_ptr<EventTap>(std::make_unique<SimEventTap>(state_, id));
}

}  // namespace tessmar::platform::sim
