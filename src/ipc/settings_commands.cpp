/*
 * Forwards settings edits, exports and imports to the code that does them and hands its result
 * back. A successful edit gets its follow-up work here, before the caller sees the outcome.
 */
#include "ipc/settings_commands.hpp"

#include "commands/config_io/export_config.hpp"
#include "commands/config_io/import_config.hpp"
#include "ipc/config_io_port.hpp"

namespace tessmar::ipc {

Result<core::ops::OpOutcome> apply_config_op(const platform::engine_channel::EngineHandle& handle,
                                             core::ops::ConfigOp op, const PostEdit& post_edit) {
  // The hook travels with the edit because a time-out returns an error here, which skips the call
  // below.
  auto outcome = handle.apply_op(std::move(op), post_edit.late_hook());
  if (outcome) post_edit.run(*outcome);
  return outcome;
}

Result<void> export_config(const platform::engine_channel::EngineHandle& handle, std::string_view path) {
  // Export sends no edit, so an empty PostEdit is enough.
  return commands::config_io::export_config_command(config_io_port(handle, PostEdit{}), path);
}

Result<commands::config_io::ImportSummary> import_config(const platform::engine_channel::EngineHandle& handle,
                                                         std::string_view path, const PostEdit& post_edit) {
  return commands::config_io::import_config_command(config_io_port(handle, post_edit), path);
}

}  // namespace tessmar::ipc
