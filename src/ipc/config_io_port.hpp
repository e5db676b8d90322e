#pragma once
// The settings export and import, wired to the engine handle.

#include "commands/config_io/engine_port.hpp"
#include "ipc/post_edit.hpp"
#include "ipc/side_effects.hpp"
#include "platform/engine_channel/engine_handle.hpp"

namespace tessmar::ipc {

// Reads the settings through the handle; applies an import as the settings
// edit `import_config` and, when it succeeded, runs the follow-up work of
// every settings edit with the edit's outcome (posted to the main loop by the
// engine thread when the reply came too late).
commands::config_io::EnginePort config_io_port(platform::engine_channel::EngineHandle handle, PostEdit post_edit);

inline commands::config_io::EnginePort config_io_port(platform::engine_channel::EngineHandle handle,
                                                      ShellServices services) {
  return config_io_port(std::move(handle), PostEdit{std::move(services), nullptr});
}

}  // namespace tessmar::ipc
