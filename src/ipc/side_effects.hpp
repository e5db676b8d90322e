#pragma once
// The follow-up work of a successful settings edit, run on the main thread
// after the edit's reply: shortcuts, launch at login, the tray.

#include <functional>
#include <string>

#include "core/ops/op_outcome.hpp"
#include "result.hpp"

namespace tessmar::ipc {

// The services the follow-up work drives. A member left empty is a service
// this build does not have; its step is skipped.
struct ShellServices {
  std::function<Result<void>()> unregister_all_shortcuts;
  std::function<void(const core::config::AppConfig&)> register_shortcuts;
  std::function<Result<void>(bool enabled)> apply_autostart;
  // The language the tray menu was last built in; none when the tray lock is unusable.
  std::function<std::optional<std::string>()> tray_language;
  std::function<Result<void>(const std::string& language)> rebuild_tray;
  std::function<void(const core::config::AppConfig&)> set_display_checks;
};

// Never fails: every failure is logged at WARN under "tessmar_lib::ipc".
void apply_op_side_effects(const ShellServices& services, const core::ops::OpOutcome& outcome);

}  // namespace tessmar::ipc
