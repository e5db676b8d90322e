/*
 * Builds the hook that moves a late edit's follow-up work onto the main loop.
 */
#include "ipc/post_edit.hpp"

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::ipc {

platform::engine_channel::EngineHandle::UnansweredOutcome PostEdit::late_hook() const {
  if (!loop) return {};
  // Captures copies of both fields, so the hook does not need this PostEdit to still exist.
  return [services = services, loop = loop](core::ops::OpOutcome outcome) {
    const bool posted = loop->post([services, outcome = std::move(outcome)] {
      log::info(log::targets::kIpc, "settings edit answered late; running its follow-up work now");
      apply_op_side_effects(services, outcome);
    });
    (void)posted;  // a stopped loop means the program is ending
  };
}

}  // namespace tessmar::ipc
