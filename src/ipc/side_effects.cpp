/*
 * Carries out the steps an outcome's two flags call for, using the services that are set; the
 * display checks do not depend on a flag. A step that returns an error is logged and the next one
 * still runs.
 */
#include "ipc/side_effects.hpp"

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::ipc {
namespace {}

void apply_op_side_effects(const ShellServices& s, const core::ops::OpOutcome& outcome) {
  const auto& cfg = outcome.config;
  if (outcome.hotkeys_changed) {
    if (s.unregister_all_shortcuts) {
      if (auto r = s.unregister_all_shortcuts(); !r)
        log::warn(log::targets::kIpc, "unregister_all hotkeys failed: {}", r.error());
    }
    if (s.register_shortcuts) s.register_shortcuts(cfg);
  }
  if (outcome.general_changed) {
    if (s.apply_autostart) {
      if (auto r = s.apply_autostart(cfg.general.autostart); !r)
        log::warn(log::targets::kIpc, "autostart apply failed: {}", r.error());
    }
    if (s.tray_language && s.rebuild_tray) {
      // With the tray built in "en", a config in "fr" rebuilds it and one in "en" does not; an
      // unknown tray language also skips the rebuild.
      if (auto built = s.tray_language(); built && *built != cfg.general.language) {
        if (auto r = s.rebuild_tray(cfg.general.language); !r)
          log::warn(log::targets::kIpc, "tray menu rebuild failed: {}", r.error());
      }
    }
  }
  if (s.set_display_checks) s.set_display_checks(cfg);
}

}  // namespace tessmar::ipc
