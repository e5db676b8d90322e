#pragma once
// The settings export and import, wired to the engine handle.

#include "commands/config_io/engine_port.hpp"
#include "ipc/side_effects.hpp"
#include "platform/engine_channel/engine_handle.hpp"

namespace tessmar::ipc {

// Reads the settings through the handle; applies an import as the settings
// edit `import_config` and, when it succeeded, runs the follow-up work of
// every settings edit with the edit's outcome.
commands::config_io::EnginePort config_io_port(platform::engine_channel::EngineHandle handle, ShellServices services);

}  // namespace tessmar::ipc
