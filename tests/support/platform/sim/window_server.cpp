/*
 * Each query takes the shared state's mutex and returns its answer by value, so the lock is
 * released before the caller uses it.
 */
#include "support/platform/sim/window_server.hpp"

namespace tessmar::platform::sim {

std::vector<WindowRow> SimWindowServer::window_list(std::uint32_t, std::uint32_t) {
  std::lock_guard lock(state_->m);
  return state_->rows();
}

std::int32_t SimWindowServer::frontmost_pid() {
  std::lock_guard lock(state_->m);
  return state_->frontmost;
}

std::int32_t SimWindowServer::own_pid() {
  std::lock_guard lock(state_->m);
  return state_->own_pid;
}

}  // namespace tessmar::platform::sim
