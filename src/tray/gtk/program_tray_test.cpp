// The program's tray on the real engine (the simulated desktop) as a desktop
// panel sees it: the exported menu with its labels, marks and submenus, and
// clicks through dbusmenu that the engine takes and the menu then follows.
#include "tray/gtk/program_tray.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/platform/start/scenario_scene.hpp"
#include "support/temp_dir.hpp"
#include "support/tray/gtk/panel_fixture.hpp"
#include "tray/poller.hpp"

namespace tessmar::tray::gtk {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using testing::MenuNode;

class ProgramTrayOnPanel : public testing::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    also_pump = [this] { scene.loop.run_pending(); };
    ASSERT_TRUE(scene.start());
    tray.emplace(scene.app, scene.loop, "1.0.1", dir.path(), std::nullopt);
    auto settings = scene.handle().config();
    ASSERT_TRUE(settings) << settings.error();
    auto built = tray->build(scene.handle(), *settings, scene.handle().state().displays);
    ASSERT_TRUE(built) << built.error();
    items = *built;
    poller.emplace(PublishedState{.copy = [h = scene.handle()] { return h.state(); },
                                  .generation = [h = scene.handle()] { return h.state_generation(); }},
                   TraySignature::of(scene.handle().state()), items, scene.loop);
    attach();
  }
  void TearDown() override {
    also_pump = nullptr;
    scene.stop();
  }

  // Waits for the engine to have taken what was clicked, then polls once as
  // the poller does, runs the refresh and reads the menu until it shows `ready`.
  MenuNode follow(const std::function<bool(const core::engine::EngineState&)>& taken,
                  const std::function<bool(const MenuNode&)>& ready) {
    EXPECT_TRUE(scene.wait_until([&] {
      pump();
      return taken(scene.handle().state());
    })) << "the engine never took the click";
    poller->poll_once();
    scene.loop.run_pending();
    return layout(ready);
  }

  platform::start::scenario::Scene scene;
  tessmar::testing::TempDir dir;
  std::optional<ProgramTray> tray;
  TrayItemsHolder items;
  std::optional<TrayPoller> poller;
};

TEST_F(ProgramTrayOnPanel, APanelReadsTheMenuAndItsClicksDriveTheEngine) {
  auto root = layout([](const MenuNode& n) { return n.find("Quit tessmar") != nullptr; });
  EXPECT_THAT(lines(root), ElementsAreArray({
                               "Dimming \u00B7 40% (disabled)",
                               "---",
                               "Disable dimming",
                               "> Intensity",
                               "  [ ] 0%",
                               "  [ ] 20%",
                               "  [x] 40%",
                               "  [ ] 60%",
                               "  [ ] 80%",
                               "  [ ] 100%",
                               "  ---",
                               "  Intensity +",
                               "  Intensity \u2212",
                               "---",
                               "> Profiles",
                               "  [x] Standard",
                               "> Displays",
                               "  [x] Built-in Retina Display",
                               "  [x] External",
                               "---",
                               "Settings\u2026",
                               "Check for Updates",
                               "---",
                               "Export Logs",
                               "Official Website",
                               "---",
                               "tessmar v1.0.1 (disabled)",
                               "Quit tessmar",
                           }));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "tessmar-tray-icon.png"));

  // Dimming off, and on again.
  ASSERT_TRUE(click(root, "Disable dimming"));
  root = follow([](const auto& s) { return !s.enabled; },
                [](const MenuNode& n) { return n.find("Enable dimming") != nullptr; });
  ASSERT_TRUE(root.find("Dimming off")) << ::testing::PrintToString(lines(root));
  ASSERT_TRUE(scene.sync());
  EXPECT_TRUE(scene.hidden("1"));
  ASSERT_TRUE(click(root, "Enable dimming"));
  root = follow([](const auto& s) { return s.enabled; },
                [](const MenuNode& n) { return n.find("Disable dimming") != nullptr; });
  ASSERT_TRUE(root.find("Dimming \u00B7 40%")) << ::testing::PrintToString(lines(root));

  // A preset: the engine's intensity, the status line and the marks follow.
  ASSERT_TRUE(click(root, "80%"));
  root = follow([](const auto& s) { return s.intensity == 80; },
                [](const MenuNode& n) { return n.find("Dimming \u00B7 80%") != nullptr; });
  ASSERT_TRUE(root.find("Dimming \u00B7 80%")) << ::testing::PrintToString(lines(root));
  EXPECT_EQ(root.find("80%")->toggle_state, 1);
  EXPECT_EQ(root.find("40%")->toggle_state, 0);

  // Clicking the marked preset again clears the toolkit's mark; the refresh puts it back.
  ASSERT_TRUE(click(root, "80%"));
  root = follow([](const auto& s) { return s.intensity == 80; },
                [](const MenuNode& n) { return n.find("80%")->toggle_state == 1; });
  EXPECT_EQ(root.find("80%")->toggle_state, 1);

  // A display switched off in the settings.
  ASSERT_TRUE(click(root, "External"));
  EXPECT_TRUE(scene.wait_until([&] {
    pump();
    auto cfg = scene.handle().config();
    auto* d = cfg ? cfg->display_config("2") : nullptr;
    return d != nullptr && !d->enabled;
  })) << "display 2 was never switched off";

  // "Settings…" shows the main window.
  ASSERT_TRUE(click(root, "Settings\u2026"));
  EXPECT_TRUE(scene.wait_until([&] {
    pump();
    const auto calls = scene.app.calls();
    return std::find(calls.begin(), calls.end(), "show main") != calls.end();
  })) << ::testing::PrintToString(scene.app.calls());
}

}  // namespace
}  // namespace tessmar::tray::gtk
