#pragma once
// Sending automation actions to the engine, and the two handlers that do it
// for launches and for deep links. Nothing waits for the engine; a send to an
// engine that has ended is dropped. The words and URLs reach the log only in
// their JSON form (control characters escaped).

#include <string>
#include <string_view>
#include <vector>

#include "automation/cli_action.hpp"
#include "platform/engine_channel/engine_handle.hpp"

namespace tessmar::automation {

using EngineHandle = platform::engine_channel::EngineHandle;

// One user command per action, in order.
void apply_cli_actions(const EngineHandle& handle, const std::vector<CliAction>& actions);

// A launch's words (without the program path): parsed and, when any action
// results, sent.
void carry_out_words(const EngineHandle& handle, const std::vector<std::string>& words);

// A "deep-link://new-url" payload: every URL valid or the event is ignored;
// each serialised URL parsed in order, those that mean nothing skipped.
void handle_deep_link(const EngineHandle& handle, std::string_view payload_json);

}  // namespace tessmar::automation
