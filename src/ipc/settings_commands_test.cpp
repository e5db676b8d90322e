// Settings edits through the router: the follow-up work in its order, none
// after a refusal, and the follow-up of an edit answered too late.
#include "ipc/settings_commands.hpp"

#include <gtest/gtest.h>

#include "support/ipc/router_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::ipc {
namespace {

using namespace std::chrono_literals;
using core::json::Json;
using core::ops::ConfigOp;
using core::ops::OpOutcome;
using fakes::RouterRig;
using Strings = std::vector<std::string>;

// The engine answers with these flags and this language.
fakes::FakeEngine::OpScript answer_with(bool hotkeys, bool general, std::string language = "en") {
  // Captured by value, since the script runs after this function has returned. `general` also sets
  // the autostart value, so a case with that flag expects "autostart on".
  return [=](const ConfigOp&) -> Result<OpOutcome> {
    auto cfg = core::config::AppConfig::defaults();
    cfg.general.language = language;
    cfg.general.autostart = general;
    return OpOutcome{cfg, std::nullopt, std::nullopt, hotkeys, general};
  };
}

// An edit without arguments carries null. The scripts here ignore which edit they get, so it only
// has to parse.
const Json kResetHotkeys = Json{{"op", {{"reset_hotkeys", nullptr}}}};

TEST(SettingsEdit, FollowUpWorkFollowsTheFlagsInOrder) {
  struct Case {
    std::string what;
    bool hotkeys, general;
    std::string language;
    Strings effects;
  };
  // The expected tray step depends on the rig's tray starting in "en". In the fourth row the
  // general flag is set and the language is "fr", so autostart is followed by "tray fr"; the third
  // row keeps "en" and has no tray step.
  const std::vector<Case> cases{
      {"profile edit", false, false, "en", {"display checks"}},
      {"shortcut edit", true, false, "en", {"unregister shortcuts", "register shortcuts", "display checks"}},
      {"general, same language", false, true, "en", {"autostart on", "display checks"}},
      {"general, en to fr", false, true, "fr", {"autostart on", "tray fr", "display checks"}},
      {"import",
       true,
       true,
       "de",
       {"unregister shortcuts", "register shortcuts", "autostart on", "tray de", "display checks"}},
  };
  for (const auto& c : cases) {
    // A fresh rig for each case, so the effects of one row cannot show up in the next.
    RouterRig rig;
    rig.engine.script(answer_with(c.hotkeys, c.general, c.language));
    auto answer = rig.call("apply_config_op", kResetHotkeys);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(rig.effects, c.effects) << c.what;
    const auto outcome = Json::parse(answer->text);
    EXPECT_EQ(outcome["hotkeys_changed"], c.hotkeys);
    EXPECT_EQ(outcome["general_changed"], c.general);
    // rfind with position 0 matches only at the very start, so this checks that "config" is the
    // first key.
    EXPECT_EQ(answer->text.rfind("{\"config\":", 0), 0u) << "keys in declaration order";
  }
}

TEST(SettingsEdit, ARefusedEditAnswersTheEnginesTextAndRunsNothing) {
  RouterRig rig;
  rig.engine.script([](const ConfigOp&) -> Result<OpOutcome> { return fail("hotkey conflict: Control+Alt+D"); });
  EXPECT_EQ(rig.call("apply_config_op", kResetHotkeys), Answer(fail("hotkey conflict: Control+Alt+D")));
  EXPECT_TRUE(rig.effects.empty());
  // Draining first gives the engine time to finish, so a follow-up queued by mistake would be
  // counted by run_pending.
  rig.engine.drain();
  EXPECT_EQ(rig.loop.run_pending(), 0u);
}

TEST(SettingsEdit, AMalformedEditIsRefusedBeforeTheEngineSeesIt) {
  RouterRig rig;
  auto answer = rig.call("apply_config_op", Json{{"op", {{"no_such_edit", nullptr}}}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().rfind("invalid args `op` for command `apply_config_op`: unknown variant `no_such_edit`", 0),
            0u)
      << answer.error();
  // Without the drain, an edit still on its way to the engine could be missed by the check below.
  rig.engine.drain();
  EXPECT_TRUE(rig.engine.ops().empty());
}

// The engine is stalled past the time limit: the page gets the time-out and
// the main loop is free again; when the engine finally saves the edit, its
// follow-up work reaches the main loop by itself.
TEST(SettingsEdit, ALateReplyStillGetsItsFollowUpWorkOnTheMainLoop) {
  // A short limit lets the stalled call time out quickly.
  RouterRig rig(50ms);
  rig.engine.script(answer_with(true, true, "fr"));
  rig.engine.stall();
  EXPECT_EQ(rig.call("apply_config_op", kResetHotkeys), Answer(fail("engine reply timeout")));
  EXPECT_TRUE(rig.effects.empty());

  bool other_work_ran = false;  // the main loop serves other work meanwhile
  rig.loop.post([&] { other_work_ran = true; });
  // Exactly one task: the one posted above. The follow-up is not queued while the engine is still
  // stalled.
  EXPECT_EQ(rig.loop.run_pending(), 1u);
  EXPECT_TRUE(other_work_ran);
  EXPECT_EQ(rig.wire("get_os"), "\"linux\"");

  rig.engine.release();
  rig.engine.drain();  // the stalled edit has been answered by now
  EXPECT_TRUE(rig.effects.empty()) << "nothing runs on the engine thread";
  testing::LogCapture logs;
  // One queued task carries all five steps, so they run together and in order.
  EXPECT_EQ(rig.loop.run_pending(), 1u);
  EXPECT_EQ(rig.effects,
            (Strings{"unregister shortcuts", "register shortcuts", "autostart on", "tray fr", "display checks"}));
}

TEST(SettingsEdit, ALateRefusalPostsNothing) {
  RouterRig rig(50ms);
  // The refusal arrives after the page already has its time-out, so it has nowhere to go and must
  // leave the main loop's queue empty.
  rig.engine.script([](const ConfigOp&) -> Result<OpOutcome> { return fail("PRESETS_ALREADY_SEEDED"); });
  rig.engine.stall();
  EXPECT_EQ(rig.call("apply_config_op", Json{{"op", {{"seed_preset_triggers", nullptr}}}}),
            Answer(fail("engine reply timeout")));
  rig.engine.release();
  rig.engine.drain();
  EXPECT_EQ(rig.loop.run_pending(), 0u);
  EXPECT_TRUE(rig.effects.empty());
}

TEST(SettingsFiles, ExportThenImportAnswersNullThenTheCounts) {
  testing::TempDir dir;
  RouterRig rig;
  rig.engine.script(answer_with(true, true, "en"));
  const std::string path = (dir / "settings.json").string();
  // Export comes first because the import below reads the file it writes.
  EXPECT_EQ(rig.wire("export_config_command", Json{{"path", path}}), "null");
  EXPECT_EQ(rig.wire("import_config_command", Json{{"path", path}}),
            R"({"profiles":1,"rules":0,"displays":0,"hotkeys":2,"triggers":5})");
  // The script answers with "en", the language the tray already has, so no tray step appears
  // although the general flag is set.
  EXPECT_EQ(rig.effects, (Strings{"unregister shortcuts", "register shortcuts", "autostart on", "display checks"}));
  // Only the import reaches the engine as an edit; the export leaves no entry in the list.
  ASSERT_EQ(rig.engine.ops().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ConfigOp::ImportConfig>(rig.engine.ops()[0].value));
}

TEST(SettingsFiles, FileFailuresAnswerTheirCodes) {
  testing::TempDir dir;
  RouterRig rig;
  // The folder "missing" is never created, so the write fails. Only the code before the bar is
  // compared, not the detail after it.
  auto exported = rig.call("export_config_command", Json{{"path", (dir / "missing" / "x.json").string()}});
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().rfind("EXPORT_WRITE_FAILED|", 0), 0u) << exported.error();
  // Well-formed JSON with another app's name: the import is refused for that name, which follows
  // the bar in the answer.
  dir.write("other.json", R"({"app":"other","schema_version":1})");
  EXPECT_EQ(rig.call("import_config_command", Json{{"path", (dir / "other.json").string()}}),
            Answer(fail("IMPORT_WRONG_APP|other")));
  EXPECT_TRUE(rig.effects.empty());
}

}  // namespace
}  // namespace tessmar::ipc
