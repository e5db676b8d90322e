#pragma once
// The simulated window server: the window list is the scene's z-order.

#include <memory>

#include "platform/window_server.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

class SimWindowServer final : public WindowServer {
 public:
  explicit SimWindowServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Every on-screen entry front to back (the options are not looked at): app
  // windows with their row faults applied, overlays as rows of the program's
  // own process on layer 0. Empty while the list is made unavailable.
  std::vector<WindowRow> window_list(std::uint32_t options, std::uint32_t relative_to) override;
  std::int32_t frontmost_pid() override;
  std::int32_t own_pid() override;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
