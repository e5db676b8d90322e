// Picks in the tray menu: the usage event first, then at most one effect.
#include "tray/menu_event.hpp"

#include <gtest/gtest.h>

#include "support/tray/tray_fixture.hpp"
#include "tray/build.hpp"

namespace tessmar::tray {
namespace {

using testing::TrayRig;
using testing::UserCmd;

// Compares tracking, engine commands, app calls and opened addresses for every row, so an unwanted
// effect fails the test just as a missing one does.
TEST(TrayMenuEvent, EachIdHasItsOneEffect) {
  // What one id should lead to. An empty list means that nothing of that kind may happen.
  struct Case {
    std::string id;
    std::vector<UserCmd> sent;
    std::vector<std::string> app_calls;
    std::vector<std::string> opened;
  };
  // The intensity rows probe the limits of parse_preset(): 255 is the largest value taken and 256
  // is refused, "007" reads as 7, and a space, a minus or a second plus is refused. "Quit" shows
  // that ids are case-sensitive, while "status" and "version" are tracked and do nothing more.
  const Case cases[] = {
      {"tray/export-logs", {}, {"emit tray:export-logs"}, {}},
      {"tray/check-updates", {}, {"emit tray:check-updates"}, {}},
      {"tray/official-website", {}, {}, {std::string(kWebSite)}},
      {"profile:standard", {UserCmd::activate_profile("standard")}, {}, {}},
      {"profile:", {UserCmd::activate_profile("")}, {}, {}},
      {"profile:a:b", {UserCmd::activate_profile("a:b")}, {}, {}},
      {"display:2", {UserCmd::toggle_display("2")}, {}, {}},
      {"intensity:60", {UserCmd::set_intensity(60)}, {}, {}},
      {"intensity:+60", {UserCmd::set_intensity(60)}, {}, {}},
      {"intensity:0", {UserCmd::set_intensity(0)}, {}, {}},
      {"intensity:255", {UserCmd::set_intensity(255)}, {}, {}},
      {"intensity:007", {UserCmd::set_intensity(7)}, {}, {}},
      {"intensity: 60", {}, {}, {}},
      {"intensity:256", {}, {}, {}},
      {"intensity:-5", {}, {}, {}},
      {"intensity:+", {}, {}, {}},
      {"intensity:", {}, {}, {}},
      {"intensity:++6", {}, {}, {}},
      {"intensity:6x", {}, {}, {}},
      {"intensity:99999999999999999999", {}, {}, {}},
      {"quit", {UserCmd::quit()}, {}, {}},
      {"toggle", {UserCmd::toggle()}, {}, {}},
      {"settings", {UserCmd::show_main()}, {}, {}},
      {"intensity_up", {UserCmd::adjust_intensity(5)}, {}, {}},
      {"intensity_down", {UserCmd::adjust_intensity(-5)}, {}, {}},
      {"status", {}, {}, {}},
      {"version", {}, {}, {}},
      {"Quit", {}, {}, {}},
      {"", {}, {}, {}},
  };
  for (const auto& c : cases) {
    // A new rig for each row, so that recordings do not carry over from the row before.
    TrayRig rig;
    handle_menu_event(*rig.app, rig.engine(), c.id);
    // Built with the JSON library rather than by hand; for "quit" it gives tray_menu_clicked
    // {"item":"quit"}.
    const std::vector<std::string> tracked{"tray_menu_clicked " + nlohmann::json{{"item", c.id}}.dump()};
    EXPECT_EQ(rig.recording.recorded_tracker().events(), tracked) << c.id;
    EXPECT_EQ(rig.sent(), c.sent) << c.id;
    EXPECT_EQ(rig.recording.calls(), c.app_calls) << c.id;
    EXPECT_EQ(rig.opened, c.opened) << c.id;
  }
}

TEST(TrayMenuEvent, WithTheEngineGoneEveryPickIsStillTracked) {
  TrayRig rig;
  auto engine = rig.engine();
  // The handle is taken first and the receiving end dropped afterwards, so the handler sends to an
  // engine that no longer listens.
  rig.receiver.reset();
  for (const char* id : {"toggle", "quit", "tray/export-logs"}) handle_menu_event(*rig.app, engine, id);
  // Tracking and app events do not go through the engine: all three picks are counted, and the log
  // export still emits its event.
  EXPECT_EQ(rig.recording.recorded_tracker().events().size(), 3u);
  EXPECT_EQ(rig.recording.calls(), std::vector<std::string>{"emit tray:export-logs"});
}

TEST(TrayMenuEvent, AFailedWebSiteOpeningIsIgnored) {
  TrayRig rig;
  // Replaces the rig's opener with one that fails, to reach the branch where the result is
  // discarded.
  rig.app->open_url = [](std::string_view) -> Result<void> { return fail("no browser"); };
  handle_menu_event(*rig.app, rig.engine(), "tray/official-website");
  EXPECT_TRUE(rig.sent().empty());
}

// The other tests call the handler directly; this one goes through build() and the toolkit's
// click, which covers the wiring between them.
TEST(TrayMenuEvent, ClicksReachTheHandlerThroughTheBuiltTray) {
  TrayRig rig;
  // The single display with id "1" is what gives the menu its "display:1" item.
  auto items = build(rig.app, rig.engine(), rig.settings, {testing::display("1")});
  ASSERT_TRUE(items) << items.error();
  EXPECT_TRUE(rig.toolkit.click("intensity:80"));
  EXPECT_TRUE(rig.toolkit.click("display:1"));
  EXPECT_TRUE(rig.toolkit.click("settings"));
  // A disabled item is stopped in the toolkit. The tracked events below have no "status" entry,
  // though the handler would have tracked that id if called.
  EXPECT_FALSE(rig.toolkit.click("status"));  // disabled
  EXPECT_EQ(rig.sent(),
            (std::vector<UserCmd>{UserCmd::set_intensity(80), UserCmd::toggle_display("1"), UserCmd::show_main()}));
  EXPECT_EQ(rig.recording.recorded_tracker().events(),
            (std::vector<std::string>{R"(tray_menu_clicked {"item":"intensity:80"})",
                                      R"(tray_menu_clicked {"item":"display:1"})",
                                      R"(tray_menu_clicked {"item":"settings"})"}));
  // The toolkit flipped the marks itself.
  EXPECT_TRUE(rig.toolkit.find("intensity:80")->checked());
  // The display's item started marked, so one click clears it. No sync runs in this test to set it
  // from the engine state.
  EXPECT_FALSE(rig.toolkit.find("display:1")->checked());
}

// These picks need a forced refresh because clicking the entry already active flips its mark while
// the engine state, and so the signature, stays the same.
TEST(TrayMenuEvent, PresetAndProfileClicksAskForARefresh) {
  for (const char* id : {"intensity:40", "profile:standard"}) {
    TrayRig rig;
    handle_menu_event(*rig.app, rig.engine(), id);
    // load() because the flag is atomic: the poller exchanges it on its own thread.
    EXPECT_TRUE(rig.app->refresh_requested.load()) << id;
  }
  // "intensity:x" has the right prefix but no valid number, so it must leave the flag alone too.
  for (const char* id : {"toggle", "display:1", "intensity:x"}) {
    TrayRig rig;
    handle_menu_event(*rig.app, rig.engine(), id);
    EXPECT_FALSE(rig.app->refresh_requested.load()) << id;
  }
}

}  // namespace
}  // namespace tessmar::tray
