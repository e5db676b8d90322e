#pragma once
// The settings edit command and the export and import wrappers, all on the
// main thread: the edit goes to the engine (at most 2 s), and a successful
// one gets the follow-up work before it is answered.

#include <string_view>

#include "commands/config_io/import_summary.hpp"
#include "core/ops/config_op.hpp"
#include "core/ops/op_outcome.hpp"
#include "ipc/post_edit.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "result.hpp"

namespace tessmar::ipc {

// The outcome, or the engine's text unchanged ("engine stopped", "engine
// reply timeout", the engine's own refusal), in which case nothing follows.
Result<core::ops::OpOutcome> apply_config_op(const platform::engine_channel::EngineHandle& handle,
                                             core::ops::ConfigOp op, const PostEdit& post_edit);

Result<void> export_config(const platform::engine_channel::EngineHandle& handle, std::string_view path);

// Through the same road as any edit: the import edit, then the follow-up work.
Result<commands::config_io::ImportSummary> import_config(const platform::engine_channel::EngineHandle& handle,
                                                         std::string_view path, const PostEdit& post_edit);

}  // namespace tessmar::ipc
