#pragma once
// The simulated accessibility interface: elements of the scene's processes
// and windows, trust, per-process failures, and observers whose
// notifications the test posts.

#include <memory>

#include "platform/accessibility.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

// An element of the simulation: an application (no window) or one window.
class SimElement final : public AxElement::Handle {
 public:
  SimElement(std::int32_t pid, std::optional<std::uint32_t> wid, std::shared_ptr<std::atomic<long>> live)
      : pid(pid), wid(wid), live_(std::move(live)) {
    ++*live_;
  }
  ~SimElement() override { --*live_; }

  const std::int32_t pid;
  const std::optional<std::uint32_t> wid;

 private:
  std::shared_ptr<std::atomic<long>> live_;
};

AxElement make_element(const State& state, std::int32_t pid, std::optional<std::uint32_t> wid);

class SimAccessibility final : public Accessibility {
 public:
  explicit SimAccessibility(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool is_process_trusted() override;
  // Counts a prompt when not trusted; the answer stays as it is.
  bool is_process_trusted_with_prompt() override;
  // Fails only for a process whose faults say so.
  std::optional<AxElement> create_application(std::int32_t pid) override;
  // Without trust nothing reads. "AXWindows": the process's listed windows
  // front to back; "AXFocusedWindow": the window set with focus_window (or
  // set_ax_focused_window), else the process's frontmost on-screen window;
  // "AXFullScreen" of a window: its ax_full_screen.
  std::optional<AxValue> copy_attribute(const AxElement& element, std::string_view attribute) override;
  std::optional<std::uint32_t> window_number(const AxElement& element) override;
  // "AXRaise" brings the window to the very front of the window order.
  bool perform_action(const AxElement& element, std::string_view action) override;
  std::expected<std::unique_ptr<AxObserver>, AxError> create_observer(std::int32_t pid,
                                                                      AxObserverCallback callback) override;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
