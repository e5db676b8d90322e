// The GTK toolkit with its indicator against a panel on a private session
// bus: the exported menu's labels, marks and enabled flags, clicks through
// dbusmenu, marks set from code, a replaced menu, and the icon file.
#include "tray/gtk/gtk_toolkit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/tray/gtk/panel_fixture.hpp"
#include "tray/gtk/open_url.hpp"

namespace tessmar::tray::gtk {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::MenuNode;

// Menu events land in events_ in arrival order, so a test can tell a delivered click from a mark
// that merely changed. PanelTest supplies the panel, the item and the menu path that the tests
// read once show() has attached.
class GtkTray : public testing::PanelTest {
 protected:
  // Returns void because a gtest ASSERT can only be used in a function that returns nothing.
  void show(GtkToolkit& tk, MenuHandle menu) {
    // The handler captures the fixture. Each toolkit here is a local of the test body, so it is
    // gone before the fixture and events_ are.
    ASSERT_TRUE(tk.make_tray_icon({.id = "tessmar-tray",
                                   .icon = RgbaImage{1, 1, {0, 0, 0, 0}},
                                   .menu = std::move(menu),
                                   .menu_on_left_click = true,
                                   .on_menu_event = [this](std::string_view id) { events_.emplace_back(id); }}));
    attach();
  }
  std::vector<std::string> events_;
};

TEST_F(GtkTray, ExportsTheMenuAndDeliversClicks) {
  tessmar::testing::TempDir dir;
  GtkToolkit tk(dir.path());
  // The item handles are kept as well as put in the menu, since the test later changes marks and
  // text through them.
  auto status = *tk.make_item("status", "Dimming \u00B7 40%", false);
  auto toggle = *tk.make_item("toggle", "Disable dimming", true);
  auto p40 = *tk.make_check_item("intensity:40", "40%", true, true);
  auto p60 = *tk.make_check_item("intensity:60", "60%", true, false);
  auto sub = *tk.make_submenu("Intensity", true, {p40, p60});
  auto menu = *tk.make_menu({status, Separator{}, toggle, sub});
  show(tk, menu);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "tessmar-tray-icon.png"));
  EXPECT_EQ(panel_->string_property(item_.bus_name, item_.path, "Id"), "tessmar-tray");
  EXPECT_EQ(panel_->string_property(item_.bus_name, item_.path, "IconName"), "tessmar-tray-icon");
  EXPECT_EQ(panel_->string_property(item_.bus_name, item_.path, "IconThemePath"), dir.path().string());
  EXPECT_TRUE(tk.tray_icon_by_id("tessmar-tray"));
  EXPECT_FALSE(tk.tray_icon_by_id("other"));

  // Reads the menu as the panel receives it over the bus, not the toolkit's own objects.
  auto root = layout();
  // In the printed form a disabled item ends in "(disabled)", a separator is "---", a submenu
  // starts with ">" and its children are indented by two spaces. A check item carries "[x]" or "[
  // ]".
  EXPECT_THAT(lines(root), ElementsAre("Dimming \u00B7 40% (disabled)", "---", "Disable dimming", "> Intensity",
                                       "  [x] 40%", "  [ ] 60%"));

  // A click flips the mark, then the event arrives with the item's id.
  ASSERT_TRUE(panel_->click(item_.bus_name, menu_path_, root.find("60%")->id));
  // The change crosses the bus, so the layout is read again until the predicate holds; a single
  // read could still show the old mark.
  root = layout([](const MenuNode& n) { return n.find("60%")->toggle_state == 1; });
  EXPECT_EQ(root.find("60%")->toggle_state, 1);
  EXPECT_EQ(*p60->is_checked(), true);
  EXPECT_THAT(events_, ElementsAre("intensity:60"));
  ASSERT_TRUE(panel_->click(item_.bus_name, menu_path_, root.find("Disable dimming")->id));
  // A plain item has no mark to wait for, so this predicate ignores the menu and watches the event
  // count instead.
  layout([&](const MenuNode&) { return events_.size() == 2; });
  EXPECT_THAT(events_, ElementsAre("intensity:60", "toggle"));

  // Marks and texts set from code show, and deliver no event.
  ASSERT_TRUE(p60->set_checked(false));
  // 40% has been marked since it was made and 60% since the click, so both have to be cleared to
  // show two empty marks.
  ASSERT_TRUE(p40->set_checked(false));
  ASSERT_TRUE(status->set_text("Paused"));
  // Waits for both the new text and the cleared mark, because either may reach the panel first.
  root = layout([](const MenuNode& n) { return n.find("Paused") && n.find("40%")->toggle_state == 0; });
  EXPECT_THAT(lines(root),
              ElementsAre("Paused (disabled)", "---", "Disable dimming", "> Intensity", "  [ ] 40%", "  [ ] 60%"));
  // Still the two clicks from above: set_checked() and set_text() added nothing, although a click
  // that flips a mark does.
  EXPECT_EQ(events_.size(), 2u);

  // A new menu from the same items replaces the old one; changes reach it.
  auto p80 = *tk.make_check_item("intensity:80", "80%", true, false);
  // p40 and p60 are put in a second submenu while the first one still holds them.
  auto sub2 = *tk.make_submenu("Intensity", true, {p40, p60, p80});
  ASSERT_TRUE(tk.tray_icon_by_id("tessmar-tray")->set_menu(*tk.make_menu({status, sub2})));
  // The test gives up its own handles to the old menu and submenu, so the steps below show that
  // the shared items work without them.
  menu = nullptr;
  sub = nullptr;
  // p80 was made unmarked and is changed only after set_menu(), so the mark has to travel to the
  // menu already exported.
  ASSERT_TRUE(p80->set_checked(true));
  root = layout([](const MenuNode& n) { return n.find("80%") && n.find("80%")->toggle_state == 1; });
  EXPECT_THAT(lines(root), ElementsAre("Paused (disabled)", "> Intensity", "  [ ] 40%", "  [ ] 60%", "  [x] 80%"));
  // 40% was cleared above, so this click marks it again. It also proves that an item moved to the
  // new menu still delivers its event.
  ASSERT_TRUE(panel_->click(item_.bus_name, menu_path_, root.find("40%")->id));
  layout([&](const MenuNode&) { return events_.size() == 3; });
  EXPECT_EQ(events_.back(), "intensity:40");
  EXPECT_TRUE(*p40->is_checked());

  // The first icon still holds this id, and a second request for it yields no icon.
  EXPECT_FALSE(tk.make_tray_icon({.id = "tessmar-tray",
                                  .icon = RgbaImage{1, 1, {0, 0, 0, 0}},
                                  .menu = nullptr,
                                  .menu_on_left_click = true,
                                  .on_menu_event = nullptr}));
}

TEST_F(GtkTray, AThemedIconIsNamedByItsThemeNameAndWritesNoImage) {
  tessmar::testing::TempDir dir;
  // The image directory and the theme directory are separate here, so the checks can tell which of
  // them is used.
  GtkToolkit tk(dir / "runtime", ThemedIcon{"com.tessmar.app", dir / "icons"});
  show(tk, *tk.make_menu({*tk.make_item("quit", "Quit tessmar", true)}));
  EXPECT_EQ(panel_->string_property(item_.bus_name, item_.path, "IconName"), "com.tessmar.app");
  EXPECT_EQ(panel_->string_property(item_.bus_name, item_.path, "IconThemePath"), (dir / "icons").string());
  // Not even the directory is created when the icon comes from a theme.
  EXPECT_FALSE(std::filesystem::exists(dir / "runtime"));
}

TEST(OpenUrl, OnlyWebAddressesAreOpened) {
  // The upper-case scheme is accepted because schemes are compared without regard to case.
  for (const char* ok : {"https://tessmar.app", "http://example.org/a?b=c", "HTTPS://x.y"})
    EXPECT_TRUE(is_web_url(ok)) << ok;
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "tessmar://dim/30", "https://", "example.org",
                          "", "ftp://x.y", "$(reboot)"}) {
    EXPECT_FALSE(is_web_url(bad)) << bad;
    // Only refused addresses are passed to open_web_url(), so the test starts no browser.
    auto r = open_web_url(bad);
    ASSERT_FALSE(r) << bad;
    // The prefix shows that the address check refused it; an error from the opener would begin
    // with "cannot open".
    EXPECT_TRUE(r.error().starts_with("not a web address: ")) << r.error();
  }
}

}  // namespace
}  // namespace tessmar::tray::gtk
