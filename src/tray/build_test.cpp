// The first build of the tray on the fake toolkit: the menu's lines, its
// marks and labels, and a failed build.
#include "tray/build.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/tray/tray_fixture.hpp"
#include "tray/builders.hpp"

namespace tessmar::tray {
namespace {

using testing::display;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::profile;
using testing::TrayRig;

// Tests change rig.settings first and then call this, so the build sees the rig's state at that
// moment and only the displays vary by argument.
Result<TrayItemsHolder> build_with(TrayRig& rig, const std::vector<core::displays::DisplayInfo>& displays) {
  return build(rig.app, rig.engine(), rig.settings, displays);
}

// The active profile's 70 matches no preset, so no intensity line is marked while the status still
// shows 70%. Display 1 has no stored setting and counts as enabled; display 2 is switched off by
// its setting and, having no name, gets the numbered label.
TEST(TrayBuild, TheWholeMenuInItsOrder) {
  TrayRig rig;
  rig.settings.profiles = {profile("standard", "Standard", 40), profile("night", "Night", 70)};
  rig.settings.active_profile_id = "night";
  rig.settings.displays = {testing::display_cfg("2", false)};
  auto items = build_with(rig, {display("1", "Built-in"), display("2")});
  ASSERT_TRUE(items) << items.error();
  // ElementsAreArray compares both order and count, so an extra, missing or moved line fails.
  // Entries inside a submenu are indented by two spaces.
  EXPECT_THAT(rig.toolkit.render(), ElementsAreArray({
                                        "status \"Dimming \u00B7 70%\" (disabled)",
                                        "---",
                                        "toggle \"Disable dimming\"",
                                        "> \"Intensity\"",
                                        "  [ ] intensity:0 \"0%\"",
                                        "  [ ] intensity:20 \"20%\"",
                                        "  [ ] intensity:40 \"40%\"",
                                        "  [ ] intensity:60 \"60%\"",
                                        "  [ ] intensity:80 \"80%\"",
                                        "  [ ] intensity:100 \"100%\"",
                                        "  ---",
                                        "  intensity_up \"Intensity +\"",
                                        "  intensity_down \"Intensity \u2212\"",
                                        "---",
                                        "> \"Profiles\"",
                                        "  [ ] profile:standard \"Standard\"",
                                        "  [x] profile:night \"Night\"",
                                        "> \"Displays\"",
                                        "  [x] display:1 \"Built-in\"",
                                        "  [ ] display:2 \"Display 2\"",
                                        "---",
                                        "settings \"Settings\u2026\"",
                                        "tray/check-updates \"Check for Updates\"",
                                        "---",
                                        "tray/export-logs \"Export Logs\"",
                                        "tray/official-website \"Official Website\"",
                                        "---",
                                        "version \"tessmar v1.0.1\" (disabled)",
                                        "quit \"Quit tessmar\"",
                                    }));
  const auto& rec = (*items)->items;
  EXPECT_EQ(rec.locale, "en");
  ASSERT_EQ(rec.intensity_checks.size(), 6u);
  // The record pairs each preset with its item; index 5 is the last of the six presets, and the id
  // checks that the pair points at the item really in the menu.
  EXPECT_EQ(rec.intensity_checks[5].first, 100);
  EXPECT_EQ(rec.intensity_checks[5].second->id(), "intensity:100");
  ASSERT_EQ(rec.profile_checks.size(), 2u);
  EXPECT_EQ(rec.profile_checks[1].first, "night");
  ASSERT_EQ(rec.display_checks.size(), 2u);
  EXPECT_EQ(rec.display_checks[1].first, "2");
  auto tray = rig.toolkit.tray();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->description.id, "tessmar-tray");
  EXPECT_TRUE(tray->description.menu_on_left_click);
  EXPECT_EQ(tray->description.icon, fallback_tray_icon());  // the fake has no window icon
}

// Each case has one profile, with id "standard", whose intensity is c.intensity. In the second
// case the active id matches no profile, so the status and the preset mark come from 40, not from
// the profile's 60, and the profile stays unmarked.
TEST(TrayBuild, StartIntensityAndMarks) {
  struct Case {
    const char* active;
    std::uint8_t intensity;
    const char* status;
    std::optional<std::uint8_t> marked_preset;
    std::optional<std::string> marked_profile;
  };
  const Case cases[] = {
      {"standard", 60, "Dimming \u00B7 60%", 60, "standard"},
      {"missing", 60, "Dimming \u00B7 40%", 40, std::nullopt},  // no such profile: 40
      {"standard", 55, "Dimming \u00B7 55%", std::nullopt, "standard"},  // 55 is no preset
      {"standard", 0, "Dimming \u00B7 0%", 0, "standard"},
  };
  for (const auto& c : cases) {
    // A fresh rig for each case keeps the menu of one case from being found in the next.
    TrayRig rig;
    rig.settings.profiles = {profile("standard", "Standard", c.intensity)};
    rig.settings.active_profile_id = c.active;
    auto items = build_with(rig, {});
    ASSERT_TRUE(items) << items.error();
    const auto& rec = (*items)->items;
    EXPECT_EQ(rig.toolkit.find("status")->label(), c.status);
    for (const auto& [preset, item] : rec.intensity_checks) {
      // An empty marked_preset equals no preset, so with intensity 55 this expects all six items
      // to be unmarked.
      EXPECT_EQ(*item->is_checked(), c.marked_preset == preset) << c.active << " " << int(preset);
    }
    EXPECT_EQ(*rec.profile_checks[0].second->is_checked(), c.marked_profile.has_value()) << c.active;
  }
}

// The record keeps the full "fr-CA" while the labels come out in French. Display 3 has no name and
// gets the translated label; display 4 keeps its own name untranslated.
TEST(TrayBuild, LabelsInTheSettingsLanguageRecordedAsStored) {
  TrayRig rig;
  rig.settings.general.language = "fr-CA";
  auto items = build_with(rig, {display("3"), display("4", "Moniteur")});
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ((*items)->items.locale, "fr-CA");
  EXPECT_EQ(rig.toolkit.find("display:3")->label(), "Écran 3");
  EXPECT_EQ(rig.toolkit.find("display:4")->label(), "Moniteur");
  EXPECT_EQ(rig.toolkit.find("quit")->label(), "Quitter tessmar");
  EXPECT_EQ(rig.toolkit.find("toggle")->label(), "Désactiver l'atténuation");
  EXPECT_EQ(rig.toolkit.find("version")->label(), "tessmar v1.0.1");
}

TEST(TrayBuild, EmptyListsGiveEmptySubmenus) {
  TrayRig rig;
  rig.settings.profiles.clear();
  auto items = build_with(rig, {});
  ASSERT_TRUE(items) << items.error();
  auto lines = rig.toolkit.render();
  // The Profiles line directly followed by the Displays line, and that one by a separator, shows
  // that neither submenu has any child line.
  auto at = std::find(lines.begin(), lines.end(), "> \"Profiles\"");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "> \"Displays\"");
  EXPECT_EQ(*(at + 2), "---");
}

TEST(TrayBuild, UsesTheApplicationsWindowIcon) {
  TrayRig rig;
  // Two pixels of four bytes each make the eight bytes.
  rig.toolkit.window_icon = RgbaImage{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_TRUE(build_with(rig, {}));
  EXPECT_EQ(rig.toolkit.tray()->description.icon, *rig.toolkit.window_icon);
  EXPECT_EQ(fallback_tray_icon(), (RgbaImage{1, 1, {0, 0, 0, 0}}));
}

TEST(TrayBuild, AnyToolkitFailureEndsTheBuildWithItsError) {
  // Each string names one toolkit call to refuse. The call must really be reached: display "1" is
  // passed in for that, and "check profile:standard" depends on the rig's initial settings holding
  // a profile with that id.
  for (const char* call : {"item quit", "check intensity:60", "check profile:standard", "check display:1",
                           "submenu Profiles", "submenu Intensity", "menu", "tray"}) {
    TrayRig rig;
    rig.toolkit.fail_calls(call);
    auto items = build_with(rig, {display("1")});
    ASSERT_FALSE(items) << call;
    EXPECT_TRUE(items.error().starts_with("toolkit refused: " + std::string(call))) << items.error();
    // A failure in any call but the tray's own must leave no tray behind, so a build that made the
    // tray before its items or menus would fail here.
    if (std::string_view(call) != "tray") {
      EXPECT_FALSE(rig.toolkit.tray()) << call;
    }
  }
}

}  // namespace
}  // namespace tessmar::tray
