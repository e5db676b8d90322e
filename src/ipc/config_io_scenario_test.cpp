// The settings export and import end to end: the commands, wired to the
// handle of a started engine on the simulated desktop.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "commands/config_io/export_config.hpp"
#include "commands/config_io/import_config.hpp"
#include "core/ops/config_op.hpp"
#include "ipc/config_io_port.hpp"
#include "support/platform/start/scenario_scene.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::ipc {
namespace {

using core::ops::ConfigOp;
using platform::start::scenario::kSafariWindow;
using platform::start::scenario::Scene;
using Strings = std::vector<std::string>;

TEST(ConfigRoad, ExportThenEditThenImportRestoresTheSettings) {
  Scene scene;
  ASSERT_TRUE(scene.start());
  testing::TempDir dir;
  Strings follow_up;
  ShellServices services;
  // Set before the port is made, because the port takes its own copy of `services`.
  services.set_display_checks = [&](const core::config::AppConfig&) { follow_up.push_back("display checks"); };
  const auto port = config_io_port(scene.handle(), services);
  const auto original = scene.handle().config();
  ASSERT_TRUE(original) << original.error();
  const std::string path = (dir / "tessmar-config.json").string();

  ASSERT_TRUE(commands::config_io::export_config_command(port, path));
  const auto doc = nlohmann::json::parse(testing::TempDir::read(path));
  EXPECT_EQ(doc["app"], "tessmar");
  EXPECT_EQ(doc["schema_version"], 1);
  ASSERT_EQ(doc["profiles"].size(), 1u);
  EXPECT_EQ(doc["profiles"][0]["intensity"], 40);
  // The export leaves this section out, so the import has to keep the engine's current one for the
  // full comparison below to hold.
  EXPECT_FALSE(doc.contains("mcp"));

  // The settings page edits the active profile.
  auto edited = original->profiles[0];
  // Name, intensity and colour all move away from the exported values, so a restore that missed
  // one of them would show.
  edited.name = "Evening";
  edited.intensity = 75;
  edited.color = {40, 20, 0};
  // Goes straight to the handle and not through the port, so it adds nothing to `follow_up`; the
  // single entry checked at the end belongs to the import.
  auto outcome = scene.handle().apply_op(ConfigOp{ConfigOp::UpdateProfile{edited}});
  ASSERT_TRUE(outcome) << outcome.error();
  ASSERT_TRUE(scene.sync());
  ASSERT_EQ(scene.handle().config()->profiles[0].name, "Evening");
  // The intensity is a percentage and the overlay's opacity a fraction: 75 becomes 0.75, and the
  // restored 40 becomes 0.4 at the end.
  EXPECT_TRUE(scene.dimmed_below("1", kSafariWindow, 0.75));
  // Forgets what the edit caused, so the events and saves checked below come from the import
  // alone.
  scene.app.clear();

  auto summary = commands::config_io::import_config_command(port, path);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->profiles, 1u);
  EXPECT_EQ(summary->hotkeys, 2u);
  EXPECT_EQ(summary->triggers, 5u);
  ASSERT_TRUE(scene.sync());

  const auto after = scene.handle().config();
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(after->profiles[0].name, "Standard");
  EXPECT_EQ(after->profiles[0].intensity, 40);
  // Compares the whole settings, and so also covers the parts that the exported file does not
  // carry.
  EXPECT_TRUE(*after == *original) << "the import brings back every exported section and keeps the rest";

  // An exact list: one event of each kind, in this order.
  EXPECT_EQ(scene.events(), (Strings{"config-changed", "engine-state-changed"}));
  EXPECT_EQ(scene.last_payload("config-changed")["profiles"][0]["name"], "Standard");
  ASSERT_EQ(scene.app.saved().size(), 1u);
  EXPECT_TRUE(scene.app.saved()[0] == *original) << "the imported settings are stored";
  EXPECT_EQ(follow_up, Strings{"display checks"}) << "the follow-up work of a settings edit ran once";
  EXPECT_TRUE(scene.dimmed_below("1", kSafariWindow, 0.4)) << "the overlays follow the imported profile";
}

TEST(ConfigRoad, ARefusedImportChangesNothing) {
  Scene scene;
  ASSERT_TRUE(scene.start());
  testing::TempDir dir;
  const auto port = config_io_port(scene.handle(), ShellServices{});
  const auto before = scene.handle().config();
  ASSERT_TRUE(before);
  // The schema version is the one an export writes, so the foreign application name is what the
  // import objects to.
  const auto path = dir.write("other.json", R"({"app":"someone-else","schema_version":1})");

  auto summary = commands::config_io::import_config_command(port, path.string());
  ASSERT_FALSE(summary);
  // The error is a code and the offending value, separated by a bar.
  EXPECT_EQ(summary.error(), "IMPORT_WRONG_APP|someone-else");
  ASSERT_TRUE(scene.sync());
  EXPECT_TRUE(*scene.handle().config() == *before);
  // Neither an event nor a save: the refusal comes before the engine changes anything.
  EXPECT_EQ(scene.events(), Strings{});
  EXPECT_EQ(scene.saves(), 0u);
}

TEST(ConfigRoad, AnImportWithAShortcutThatCannotBeReadIsRefusedBeforeItIsStored) {
  Scene scene;
  ASSERT_TRUE(scene.start());
  testing::TempDir dir;
  const auto port = config_io_port(scene.handle(), ShellServices{});
  const auto before = scene.handle().config();
  ASSERT_TRUE(before);
  const std::string path = (dir / "tessmar-config.json").string();
  // Starts from a real export, so that the shortcut changed below is the only thing wrong with the
  // file.
  ASSERT_TRUE(commands::config_io::export_config_command(port, path));
  auto doc = nlohmann::json::parse(testing::TempDir::read(path));
  // Makes sure that the shortcut about to be spoiled is one that is in use.
  ASSERT_EQ(doc["hotkeys"][0]["enabled"], true);
  // Shaped like a function key, but 99999999999 does not fit into 32 bits. The number must be
  // refused as an unknown key, not wrap round to a small one.
  doc["hotkeys"][0]["accelerator"] = "Control+F99999999999";
  dir.write("tessmar-config.json", doc.dump());

  auto summary = commands::config_io::import_config_command(port, path);
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error(),
            "the shortcut 'Control+F99999999999' has an unknown key 'F99999999999' (function keys are F1 to F24)");
  ASSERT_TRUE(scene.sync());
  EXPECT_TRUE(*scene.handle().config() == *before);
  const auto events = scene.events();
  // Looks for this one event only, so unlike the test above it allows events of other kinds.
  EXPECT_EQ(std::count(events.begin(), events.end(), "config-changed"), 0);
  EXPECT_EQ(scene.saves(), 0u);
}

}  // namespace
}  // namespace tessmar::ipc
