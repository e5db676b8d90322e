/*
 * Ties the settings export and import to the engine. Both callbacks own their handle, so the port
 * does not depend on the caller's objects.
 */
#include "ipc/config_io_port.hpp"

namespace tessmar::ipc {

commands::config_io::EnginePort config_io_port(platform::engine_channel::EngineHandle handle, PostEdit post_edit) {
  commands::config_io::EnginePort port;
  // Copies the handle; the next callback moves it away, so this one must come first.
  port.config = [handle] { return handle.config(); };
  port.apply_import = [handle = std::move(handle),
                       post_edit = std::move(post_edit)](core::ops::ImportedConfig imported) -> Result<void> {
    auto outcome = handle.apply_op(core::ops::ConfigOp{core::ops::ConfigOp::ImportConfig{std::move(imported)}},
                                   post_edit.late_hook());
    if (!outcome) return fail(std::move(outcome.error()));
    // Runs only after a successful edit; a refused import returns above.
    post_edit.run(*outcome);
    return {};
  };
  return port;
}

}  // namespace tessmar::ipc
