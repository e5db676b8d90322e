#pragma once
// The simulated overlay windows. Each call is recorded (see
// SimDesktop::overlay_calls) and changes the window's state; an overlay that
// is ordered in enters the window list as a row of the program's own process
// on layer 0.
//
// Ordering: order_front_regardless puts the window at the very front;
// order_window(Below, w) directly behind w, order_window(Above, w) directly in
// front of w; when w is 0 or not on screen, Below puts the window at the very
// back and Above at the very front. order_out takes it off the list. Faults:
// a detached overlay ignores orderings; a slip rule moves a foreign window
// between an overlay and its anchor right after an order below.

#include <memory>

#include "platform/overlay_window.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

class SimOverlayWindows final : public OverlayWindows {
 public:
  explicit SimOverlayWindows(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Fails while the test asked for failed builds (the next N, or labels
  // containing a text). A built window starts hidden, opaque, with the
  // window background colour (light grey) and alpha 1.
  std::unique_ptr<OverlayWindow> build(const std::string& label, const core::displays::Rect& frame) override;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
