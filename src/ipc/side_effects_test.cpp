/*
 * Checks which follow-up steps run and in what order, using services that append a name to a list
 * instead of touching the system. The same list shows that a failing step does not stop the later
 * ones.
 */
#include "ipc/side_effects.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"

namespace tessmar::ipc {
namespace {

struct Recorder {
  std::vector<std::string> calls;
  std::string tray_lang = "en";
  bool fail = false;
  // The services keep a pointer to this Recorder, so it must outlive them. They read `fail` and
  // `tray_lang` when called.
  ShellServices services() {
    ShellServices s;
    s.unregister_all_shortcuts = [this]() -> Result<void> {
      calls.push_back("unregister");
      if (fail) return fail_text("busy");
      return {};
    };
    s.register_shortcuts = [this](const core::config::AppConfig&) { calls.push_back("register"); };
    s.apply_autostart = [this](bool on) -> Result<void> {
      calls.push_back(on ? "autostart on" : "autostart off");
      if (fail) return fail_text("denied");
      return {};
    };
    s.tray_language = [this]() -> std::optional<std::string> { return tray_lang; };
    s.rebuild_tray = [this](const std::string& l) -> Result<void> {
      calls.push_back("tray " + l);
      return {};
    };
    s.set_display_checks = [this](const core::config::AppConfig&) { calls.push_back("checks"); };
    return s;
  }
  // Inside this struct the bool member `fail` hides the function of that name, so the lambdas
  // reach it through this helper.
  static std::unexpected<std::string> fail_text(const char* t) { return tessmar::fail(t); }
};

TEST(SideEffects, StepsFollowTheFlags) {
  log::set_stdout_enabled(false);
  // The last two values are the hotkeys and general flags.
  core::ops::OpOutcome plain{core::config::AppConfig::defaults(), std::nullopt, std::nullopt, false, false};
  Recorder r;
  apply_op_side_effects(r.services(), plain);
  EXPECT_EQ(r.calls, std::vector<std::string>{"checks"});

  auto both = plain;
  // Both flags are on but autostart keeps its default, hence "autostart off" below.
  both.hotkeys_changed = both.general_changed = true;
  both.config.general.language = "de";
  r.calls.clear();
  apply_op_side_effects(r.services(), both);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"unregister", "register", "autostart off", "tray de", "checks"}));

  // Same language: no rebuild. Failures are logged and the work goes on.
  r.calls.clear();
  r.tray_lang = "de";
  // Makes the unregister and autostart services return errors; both must be logged while
  // "register" and "checks" still run.
  r.fail = true;
  testing::LogCapture cap;
  apply_op_side_effects(r.services(), both);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"unregister", "register", "autostart off", "checks"}));
  EXPECT_TRUE(cap.contains("unregister_all hotkeys failed: busy"));
  EXPECT_TRUE(cap.contains("autostart apply failed: denied"));
}

TEST(SideEffects, MissingServicesAreSkipped) {
  core::ops::OpOutcome o{core::config::AppConfig::defaults(), std::nullopt, std::nullopt, true, true};
  apply_op_side_effects(ShellServices{}, o);  // must not throw or crash
  SUCCEED();
}

}  // namespace
}  // namespace tessmar::ipc
