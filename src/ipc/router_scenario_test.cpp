// The router against the started engine on the simulated desktop: reads,
// an edit with its follow-up work, the windows on screen and their icons
// through the disk cache.
#include <gtest/gtest.h>

#include <future>

#include "infra/icon_cache/icon_cache.hpp"
#include "ipc/router.hpp"
#include "support/platform/start/scenario_scene.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::ipc {
namespace {

using core::json::Json;
using platform::start::scenario::Scene;
using Strings = std::vector<std::string>;

// Goes through one router in sequence: state, settings, an edit, the running apps and their icons.
// The hooks write to `effects` instead of touching the system, so the follow-up work can be
// checked by content and order.
TEST(RouterScenario, CommandsReachTheStartedEngineAndTheDesktop) {
  Scene scene;
  ASSERT_TRUE(scene.start());
  testing::TempDir data;
  Strings effects;
  RouterOptions options;
  options.post_edit.loop = &scene.loop;
  options.post_edit.services.apply_autostart = [&](bool on) -> Result<void> {
    effects.push_back(on ? "autostart on" : "autostart off");
    return {};
  };
  options.post_edit.services.tray_language = [] { return std::optional<std::string>("en"); };
  options.post_edit.services.rebuild_tray = [&](const std::string& l) -> Result<void> {
    effects.push_back("tray " + l);
    return {};
  };
  options.post_edit.services.set_display_checks = [&](const core::config::AppConfig&) {
    effects.push_back("display checks");
  };
  options.desktop = desktop_access(scene.desk);
  // The temporary folder becomes the base of the icon cache, where the last part of the test looks
  // for stored images.
  options.app_data_dir = [&]() -> Result<std::filesystem::path> { return data.path(); };
  Router router(scene.app, std::move(options));
  // Registered after construction; the router finds it because no lookup was given in the options.
  router.state().manage_engine(scene.handle());
  // Waiting on a future makes one helper serve both kinds of command: the synchronous ones have
  // answered before `get()`, the pool ones answer from a worker while it waits. The promise can be
  // a local because `get()` returns only once it is set.
  auto call = [&](std::string_view name, const Json& args = Json::object()) {
    std::promise<Answer> p;
    auto f = p.get_future();
    router.invoke(name, args, [&p](Answer a) { p.set_value(std::move(a)); });
    return f.get();
  };

  auto state = call("get_state");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(Json::parse(state->text)["displays"].size(), 2u);

  auto config = call("get_config");
  ASSERT_TRUE(config) << config.error();
  auto general = Json::parse(config->text)["general"];
  // The operation carries a whole `general` object, so the test starts from the current one and
  // changes a single field.
  general["language"] = "fr";
  auto outcome = call("apply_config_op", Json{{"op", {{"update_general", {{"general", general}}}}}});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(Json::parse(outcome->text)["config"]["general"]["language"], "fr");
  // Checked before `sync()`, so the follow-up work must already have run within the call. The tray
  // is rebuilt in `fr`, the language just saved, not in the `en` that `tray_language` returns.
  EXPECT_EQ(effects, (Strings{"autostart off", "tray fr", "display checks"}));
  ASSERT_TRUE(scene.sync());
  EXPECT_EQ(scene.handle().config()->general.language, "fr");

  auto running = call("list_running_apps");
  ASSERT_TRUE(running);
  Strings names;
  for (const auto& app : Json::parse(running->text)) names.push_back(app["name"]);
  // The names must arrive already sorted; the test does not sort them.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "Safari"), names.end());

  auto icons = call("get_app_icons", Json{{"names", {"Safari", "Nothing Running"}}});
  ASSERT_TRUE(icons);
  const auto map = Json::parse(icons->text);
  ASSERT_EQ(map.size(), 2u);
  for (const auto& name : {"Safari", "Nothing Running"}) {
    if (map[name].is_null()) continue;  // no image at all, not even the fallback
    // `rfind` with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(map[name].get<std::string>().rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u) << name;
    EXPECT_TRUE(infra::icon_cache::load_at(data.path(), name)) << name << " stored on disk";
  }
  // The loop skips names without an image, so this line is what makes an icon for Safari
  // compulsory.
  EXPECT_FALSE(map["Safari"].is_null());
}

TEST(RouterScenario, AHotkeyEditWithAShortcutThatCannotBeReadIsRefusedBeforeItIsStored) {
  Scene scene;
  ASSERT_TRUE(scene.start());
  Strings effects;
  RouterOptions options;
  options.post_edit.loop = &scene.loop;
  options.post_edit.services.unregister_all_shortcuts = [&]() -> Result<void> {
    effects.push_back("unregister shortcuts");
    return {};
  };
  options.post_edit.services.register_shortcuts = [&](const core::config::AppConfig&) {
    effects.push_back("register shortcuts");
  };
  options.desktop = desktop_access(scene.desk);
  Router router(scene.app, std::move(options));
  router.state().manage_engine(scene.handle());
  // Kept to compare the whole configuration afterwards, not just the hotkeys.
  const auto before = scene.handle().config();
  ASSERT_TRUE(before);

  std::promise<Answer> p;
  auto f = p.get_future();
  // The number 99999999999 is beyond 32 bits (at most 4294967295), so the key parser must refuse
  // it without depending on a conversion that fits.
  const Json binding{{"action", "Toggle"}, {"accelerator", "Control+F99999999999"}, {"enabled", true}};
  router.invoke("apply_config_op", Json{{"op", {{"update_hotkey", {{"binding", binding}}}}}},
                [&p](Answer a) { p.set_value(std::move(a)); });
  const auto answer = f.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            "the shortcut 'Control+F99999999999' has an unknown key 'F99999999999' (function keys are F1 to F24)");
  // Lets the engine catch up first, so that a wrongly accepted edit would show in the checks
  // below.
  ASSERT_TRUE(scene.sync());
  EXPECT_TRUE(*scene.handle().config() == *before);
  EXPECT_EQ(scene.saves(), 0u);
  // Not even the unregistering ran: a refused edit leaves the current shortcuts in place.
  EXPECT_EQ(effects, Strings{});
}

}  // namespace
}  // namespace tessmar::ipc
