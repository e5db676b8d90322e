#include "ipc/config_io_port.hpp"

namespace tessmar::ipc {

commands::config_io::EnginePort config_io_port(platform::engine_channel::EngineHandle handle, ShellServices services) {
  commands::config_io::EnginePort port;
  port.config = [handle] { return handle.config(); };
  port.apply_import = [handle, services = std::move(services)](core::ops::ImportedConfig imported) -> Result<void> {
    auto outcome = handle.apply_op(core::ops::ConfigOp{core::ops::ConfigOp::ImportConfig{std::move(imported)}});
    if (!outcome) return fail(std::move(outcome.error()));
    apply_op_side_effects(services, *outcome);
    return {};
  };
  return port;
}

}  // namespace tessmar::ipc
