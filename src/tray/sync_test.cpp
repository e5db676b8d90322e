// The menu following the engine: the poller's refresh, the language
// rebuild and the display marks after a settings edit, on the fake toolkit.
#include "tray/sync.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/platform/sim/manual_loop.hpp"
#include "support/tray/tray_fixture.hpp"
#include "tray/build.hpp"
#include "tray/poller.hpp"

namespace tessmar::tray {
namespace {

using core::engine::EngineState;
using ::testing::Contains;
using testing::display;
using ::testing::Not;
using testing::profile;

// Builds a menu with two profiles and one display, then starts a poller whose last signature is
// that of the same state. The toolkit's call log is cleared at the end of the set-up, so each test
// sees only the calls it causes.
struct Refresh : ::testing::Test {
  void SetUp() override {
    rig.settings.profiles = {profile("standard", "Standard"), profile("night", "Night", 70)};
    rig.state.profiles = rig.settings.profiles;
    rig.state.displays = {display("1")};
    rig.publish(rig.state);
    auto built = build(rig.app, rig.engine(), rig.settings, rig.state.displays);
    ASSERT_TRUE(built) << built.error();
    items = *built;
    poller.emplace(PublishedState{.copy = rig.app->engine_state,
                                  .generation = [this] { return rig.published->generation(); }},
                   TraySignature::of(rig.state), items, loop);
    rig.toolkit.clear_calls();
  }

  // Publishes the state and runs one poll and the refresh it posted.
  bool poll(const EngineState& s) {
    // Publishing has to come before the poll, and the loop has to run after it: the poll only
    // posts the refresh, and the menu changes when the loop runs it. The result tells whether a
    // refresh was posted, not whether it succeeded.
    rig.publish(s);
    const bool posted = poller->poll_once();
    loop.run_pending();
    return posted;
  }
  // The lookup is dereferenced unchecked, so the id must belong to an existing item.
  bool marked(std::string_view id) { return rig.toolkit.find(id)->checked(); }
  std::string label(std::string_view id) { return rig.toolkit.find(id)->label(); }
  const TrayItems& rec() { return items->items; }

  testing::TrayRig rig;
  platform::sim::ManualLoop loop;
  TrayItemsHolder items;
  // Optional because it needs the built items, which exist only after SetUp. Declared last, it is
  // destroyed before the loop, the items and the rig it works with.
  std::optional<TrayPoller> poller;
};

TEST_F(Refresh, AnUnchangedStateCausesNoMenuWorkAtAll) {
  auto s = rig.state;
  s.ax_trusted = true;  // not shown by the menu
  EXPECT_FALSE(poll(s));
  // The count is taken after the first poll, which had to copy the state to find that its
  // signature was the same.
  const auto copies = poller->copies();
  // Published again unchanged, or not at all: the state is not even copied.
  EXPECT_FALSE(poll(s));
  EXPECT_FALSE(poller->poll_once());
  EXPECT_EQ(poller->copies(), copies);
  EXPECT_TRUE(rig.toolkit.calls().empty());
  EXPECT_EQ(loop.pending(), 0u);
}

TEST_F(Refresh, DimmingOffAndPausesShowInTheStatusAndToggle) {
  auto s = rig.state;
  s.enabled = false;
  EXPECT_TRUE(poll(s));
  EXPECT_EQ(label("status"), "Dimming off");
  EXPECT_EQ(label("toggle"), "Enable dimming");
  s.enabled = true;
  s.pause_reason = core::engine::PauseReason::ExemptApp;
  EXPECT_TRUE(poll(s));
  EXPECT_EQ(label("status"), "Paused");
  EXPECT_EQ(label("toggle"), "Disable dimming");
  // The signature joins what the menu shows: enabled, intensity, pause reason, active profile id,
  // the id:name pairs and the display ids. A change in one of them is what makes a poll post a
  // refresh.
  EXPECT_EQ(poller->last().text(), "true|40|Some(ExemptApp)|standard|standard:Standard,night:Night|1");
  s.pause_reason.reset();
  EXPECT_TRUE(poll(s));
  EXPECT_EQ(label("status"), "Dimming \u00B7 40%");
}

TEST_F(Refresh, PresetMarksFollowTheIntensity) {
  auto s = rig.state;
  s.intensity = 45;
  poll(s);
  // Marks need an exact match, so 45 leaves every preset unmarked rather than picking the nearest.
  for (const auto& [preset, item] : rec().intensity_checks) EXPECT_FALSE(*item->is_checked()) << int(preset);
  EXPECT_EQ(label("status"), "Dimming \u00B7 45%");
  s.intensity = 60;
  poll(s);
  for (const auto& [preset, item] : rec().intensity_checks) EXPECT_EQ(*item->is_checked(), preset == 60);
}

TEST_F(Refresh, ActivatingAnotherProfileOnlyMovesTheMark) {
  auto s = rig.state;
  s.active_profile_id = "night";
  poll(s);
  EXPECT_FALSE(marked("profile:standard"));
  EXPECT_TRUE(marked("profile:night"));
  // The (id, name) pairs are unchanged, so sync_profiles returns after setting the marks and
  // neither builds a submenu nor sets a menu.
  EXPECT_THAT(rig.toolkit.calls(), Not(Contains("submenu Profiles")));
  EXPECT_THAT(rig.toolkit.calls(), Not(Contains("set_menu tessmar-tray")));
}

TEST_F(Refresh, RenamingAProfileRebuildsTheProfilesSubmenu) {
  // Holding the handle keeps the old item alive, so a new item cannot reuse its address and pass
  // for it in the comparison below.
  auto old_item = rec().profile_checks[1].second;
  auto s = rig.state;
  s.profiles[1].name = "Late night";
  s.profiles.push_back(profile("p3", "Reading"));
  s.active_profile_id = "p3";
  poll(s);
  EXPECT_THAT(rig.toolkit.calls(), Contains("submenu Profiles"));
  EXPECT_THAT(rig.toolkit.calls(), Contains("set_menu tessmar-tray"));
  EXPECT_EQ(label("profile:night"), "Late night");
  EXPECT_TRUE(marked("profile:p3"));
  ASSERT_EQ(rec().profile_checks.size(), 3u);
  EXPECT_NE(rec().profile_checks[1].second, old_item);
}

TEST_F(Refresh, AFailedMenuSwapKeepsTheOldProfileRecord) {
  auto old_checks = rec().profile_checks;
  auto old_menu = rec().profiles_menu;
  // The submenu and the menu are still built; only the last step before the record is written
  // fails.
  rig.toolkit.fail_calls("set_menu", true);
  auto s = rig.state;
  s.profiles[0].name = "Renamed";
  poll(s);
  EXPECT_EQ(rec().profile_checks, old_checks);
  EXPECT_EQ(rec().profiles_menu, old_menu);
  EXPECT_EQ(label("profile:standard"), "Standard");  // the menu on screen is still the old one
}

TEST_F(Refresh, ADisplayAddedWhileTheSettingsCannotBeReadIsLeftAlone) {
  auto old_checks = rec().display_checks;
  // sync_displays reads the settings before it builds, so it returns with the record still listing
  // only display 1.
  rig.settings_error = "engine reply timeout";
  auto s = rig.state;
  s.displays.push_back(display("2"));
  s.intensity = 60;
  poll(s);
  EXPECT_EQ(rec().display_checks, old_checks);
  EXPECT_FALSE(rig.toolkit.find("display:2"));
  EXPECT_TRUE(marked("intensity:60"));  // the rest of the refresh happened

  // The next change of the display list reads the settings again.
  rig.settings_error.reset();
  // The record lists "1" and the state now lists "1", "2", "3", so this rebuild also brings in the
  // display skipped before. Display 2 has no settings entry and is marked; display 3 has a
  // disabled one and is not.
  rig.settings.displays = {testing::display_cfg("3", false)};
  s.displays.push_back(display("3", "Projector"));
  poll(s);
  ASSERT_EQ(rec().display_checks.size(), 3u);
  EXPECT_TRUE(marked("display:2"));
  EXPECT_FALSE(marked("display:3"));
  EXPECT_EQ(label("display:2"), "Display 2");
  EXPECT_EQ(label("display:3"), "Projector");
}

TEST_F(Refresh, DisplayMarksAreLeftAsTheyAreWhileTheListStaysTheSame) {
  rig.toolkit.click("display:1");  // flips the mark off
  rig.toolkit.clear_calls();
  auto s = rig.state;
  // Changes the signature but not the display ids, so a refresh runs while sync_displays returns
  // at its first comparison.
  s.enabled = false;
  poll(s);
  EXPECT_FALSE(marked("display:1"));
  EXPECT_THAT(rig.toolkit.calls(), Not(Contains("set_checked display:1 1")));
}

TEST_F(Refresh, AFailedMenuSwapKeepsTheOldDisplayRecord) {
  auto old_checks = rec().display_checks;
  auto old_menu = rec().displays_menu;
  rig.toolkit.fail_calls("set_menu", true);
  auto s = rig.state;
  // The new submenu went only into the copy that sync_displays composes from, so both the handle
  // and the checks in the record must be the old ones.
  s.displays = {display("1"), display("2")};
  poll(s);
  EXPECT_EQ(rec().display_checks, old_checks);
  EXPECT_EQ(rec().displays_menu, old_menu);
}

TEST_F(Refresh, ClickingTheMarkedPresetOrProfileGetsItsMarkBack) {
  // Covers one item of each kind whose click sets refresh_requested. That request makes the first
  // poll post a refresh although the signature is the same, and the second poll finds it used up.
  for (const char* id : {"intensity:40", "profile:standard"}) {
    rig.toolkit.click(id);  // the toolkit clears the mark; the engine state stays the same
    EXPECT_FALSE(marked(id)) << id;
    EXPECT_TRUE(poll(rig.state)) << id;
    EXPECT_TRUE(marked(id)) << id;
    EXPECT_FALSE(poll(rig.state)) << id;  // one refresh only
  }
}

TEST_F(Refresh, FailedTextAndMarkUpdatesAreSkipped) {
  // sync ignores the results of single text and mark updates, so the steps after a refused one
  // must still take effect.
  rig.toolkit.fail_calls("set_text status");
  rig.toolkit.fail_calls("set_checked intensity:0");
  auto s = rig.state;
  s.enabled = false;
  s.intensity = 80;
  poll(s);
  EXPECT_EQ(label("toggle"), "Enable dimming");
  EXPECT_TRUE(marked("intensity:80"));
}

TEST_F(Refresh, LanguageRebuildMakesEveryItemAnewAndKeepsDisplayLabels) {
  rig.settings.general.language = "fr-FR";
  rig.settings.displays = {testing::display_cfg("1", false)};
  auto s = rig.state;
  s.intensity = 60;
  s.active_profile_id = "night";
  // rebuild_menu reads the published state itself and no poll runs here, so the state has to be
  // published before the call.
  rig.publish(s);
  // The settings and the state both go into the new menu, so they name the same active profile.
  rig.settings.active_profile_id = "night";
  auto old_status = rec().status;
  ASSERT_TRUE(rebuild_menu(items));
  EXPECT_EQ(rec().locale, "fr");
  EXPECT_NE(rec().status, old_status);
  EXPECT_EQ(label("status"), "Atténuation \u00B7 60%");
  EXPECT_EQ(label("quit"), "Quitter tessmar");
  // A label made from the French set would read "Écran 1".
  EXPECT_EQ(label("display:1"), "Display 1");  // kept, not translated again
  EXPECT_FALSE(marked("display:1"));
  EXPECT_TRUE(marked("intensity:60"));
  EXPECT_TRUE(marked("profile:night"));
  EXPECT_THAT(rig.toolkit.render(), Contains("> \"Écrans\""));
}

// The cases stop the rebuild at different points: at the settings read, when the finished menu is
// set, while an item is made, and while the Displays submenu is made. The record is replaced only
// after all of these.
TEST_F(Refresh, LanguageRebuildFailuresKeepTheOldRecord) {
  struct Case {
    std::optional<std::string> settings_error;
    const char* failing_call;
    std::string error;
  };
  const Case cases[] = {
      {"engine stopped", nullptr, "engine stopped"},
      {std::nullopt, "set_menu", "toolkit refused: set_menu tessmar-tray"},
      {std::nullopt, "item quit", "toolkit refused: item quit Quitter tessmar"},
      {std::nullopt, "submenu Écrans", "toolkit refused: submenu Écrans"},
  };
  rig.settings.general.language = "fr";
  for (const auto& c : cases) {
    rig.settings_error = c.settings_error;
    // The rig is shared by the cases, so the failure set up by the one before must be lifted
    // first.
    rig.toolkit.stop_failing();
    if (c.failing_call) rig.toolkit.fail_calls(c.failing_call);
    auto old_status = rec().status;
    auto r = rebuild_menu(items);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(rec().status, old_status);
    EXPECT_EQ(rec().locale, "en");
    EXPECT_EQ(label("quit"), "Quit tessmar");
  }
}

TEST_F(Refresh, DisplayChecksFollowTheSettings) {
  auto s = rig.state;
  s.displays = {display("1"), display("2"), display("3")};
  poll(s);
  core::config::AppConfig cfg = rig.settings;
  // Display 1 has no entry and display 2 has two that disagree, so the test covers both the
  // default and the first-entry rule.
  cfg.displays = {testing::display_cfg("2", false), testing::display_cfg("2", true), testing::display_cfg("3", true)};
  sync_display_checks(items, cfg);
  EXPECT_TRUE(marked("display:1"));
  EXPECT_FALSE(marked("display:2"));  // the first entry of an id counts
  EXPECT_TRUE(marked("display:3"));
}

TEST_F(Refresh, TheFirstPollFindsTheStartSignature) {
  EXPECT_FALSE(poll(rig.state));
  auto s = rig.state;
  // An empty list differs from the recorded "1", so the submenu is rebuilt with no entries instead
  // of keeping a display that is gone.
  s.displays.clear();
  EXPECT_TRUE(poll(s));
  EXPECT_TRUE(rec().display_checks.empty());
}

TEST_F(Refresh, ARefreshTheLoopRefusesIsDroppedAndThePollerGoesOn) {
  loop.stop();
  auto s = rig.state;
  s.enabled = false;
  EXPECT_TRUE(poll(s));
  EXPECT_EQ(label("status"), "Dimming \u00B7 40%");
  // The poller has already taken the new signature as its last one, so the dropped refresh is not
  // posted again and the status keeps its old text until something else changes.
  EXPECT_FALSE(poll(s));
}

}  // namespace
}  // namespace tessmar::tray
