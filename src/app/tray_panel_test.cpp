// The real program's tray in a real desktop panel (Debian's xfce4-panel,
// started once for these tests) on the shared X server: the panel's watcher
// lists the item and its systray draws the icon; a click on the icon opens
// the menu the panel draws from our dbusmenu, row for row; a click on an
// item there drives the engine; the open menu follows a change made
// elsewhere; Quit there ends the program and takes the icon away; a panel
// that starts after the program shows its icon and menu all the same.
#include <gtest/gtest.h>

#include "support/app/overlay_probe.hpp"
#include "support/app/program_fixture.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/process.hpp"
#include "support/tray/gtk/fake_panel.hpp"
#include "support/tray/panel_screen.hpp"
#include "support/tray/xfce_panel.hpp"

namespace tessmar::app {
namespace {

using namespace std::chrono_literals;
using testing::kPatience;
using testing::kProgramBinary;
using tray::gtk::testing::MenuNode;
using tray::testing::MenuRow;
using tray::testing::Picture;

// Waits until `ready` answers a value; the last answer (maybe none) when the patience ran out.
template <typename T>
std::optional<T> wait_for(const std::function<std::optional<T>()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (auto value = ready()) return value;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

// What the rows of the drawn menu should be: one per entry of the exported
// menu's top level, in order.
std::vector<bool> separators_of(const MenuNode& root) {
  std::vector<bool> out;
  for (const auto& c : root.children) out.push_back(c.type == "separator");
  return out;
}

std::vector<bool> separators_of(const std::vector<MenuRow>& rows) {
  std::vector<bool> out;
  for (const auto& r : rows) out.push_back(r.separator);
  return out;
}

// The text rows only.
std::vector<MenuRow> items_of(const std::vector<MenuRow>& rows) {
  std::vector<MenuRow> out;
  for (const auto& r : rows)
    if (!r.separator) out.push_back(r);
  return out;
}

class RealPanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    server_ = platform::x11::testing::shared_server(&why);
    if (server_ == nullptr) {
      missing_ = "cannot run a private X server (" + why + ")";
      return;
    }
    auto panel = tray::testing::XfcePanel::start(server_->display());
    if (!panel) {
      missing_ = "cannot run the desktop panel: " + panel.error();
      return;
    }
    panel_ = std::move(*panel);
  }
  // The panel leaves the display to the other tests of the process.
  static void TearDownTestSuite() { panel_.reset(); }

  void SetUp() override {
    if (!panel_) TESSMAR_PEER_MISSING() << missing_;
    screen_ = std::make_unique<tray::testing::PanelScreen>(server_->display());
    ASSERT_TRUE(screen_->connected());
    auto client = tray::gtk::testing::PanelClient::connect(panel_->bus_address(), nullptr);
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    env_ = home_.env(server_->display(), panel_->bus_address());
  }

  // Starts the program and waits until its set-up is done.
  void start_program() {
    ASSERT_TRUE(program_.start({kProgramBinary}, env_, out()));
    ASSERT_TRUE(testing::wait_for_text(out(), testing::kReadyLine)) << log();
  }

  // Waits until the panel's watcher lists the program's item, which exports its menu.
  void find_item() {
    auto item = wait_for<tray::gtk::testing::Watcher::Item>([&] { return program_item(); });
    ASSERT_TRUE(item) << "the panel's watcher never listed the program's item\n" << log();
    item_ = *item;
    menu_path_ = client_->string_property(item_.bus_name, item_.path, "Menu");
    ASSERT_FALSE(menu_path_.empty());
  }

  // The program in the running panel.
  void start_in_panel() {
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(find_item());
  }

  // The program ends, and the panel lets its item and icon go before the
  // next test starts its own: a slow panel (a sanitizer build, a busy
  // machine) would otherwise still list the old item, or draw the old icon,
  // when the next test looks for its program's.
  void TearDown() override {
    if (screen_ && screen_->open_menu()) (void)screen_->key("Escape");
    program_.signal(SIGTERM);
    program_.wait();
    if (panel_ && client_ && screen_) {
      EXPECT_TRUE(item_gone()) << "the watcher still lists the item";
      EXPECT_TRUE(icon_gone()) << "the systray still shows an icon";
    }
  }

  std::filesystem::path out() const { return home_.dir / "program.out"; }
  std::string log() const { return testing::TempDir::read(out()) + "\n" + panel_->output(); }

  // The item of the program (its id is "tessmar-tray") among those the panel's watcher lists.
  std::optional<tray::gtk::testing::Watcher::Item> program_item() {
    auto items = panel_->items(*client_);
    if (!items) return std::nullopt;
    for (const auto& i : *items)
      if (client_->string_property(i.bus_name, i.path, "Id") == "tessmar-tray") return i;
    return std::nullopt;
  }

  // Waits until the panel's watcher no longer lists the program's item.
  bool item_gone() {
    return wait_for<bool>(
               [&]() -> std::optional<bool> { return program_item() ? std::nullopt : std::optional<bool>(true); })
        .has_value();
  }

  // Waits until the systray shows no icon.
  bool icon_gone() {
    return wait_for<bool>([&]() -> std::optional<bool> {
             auto tray = screen_->systray();
             auto picture = tray ? screen_->picture(*tray) : std::nullopt;
             return !picture || picture->ink() < kIconInk ? std::optional<bool>(true) : std::nullopt;
           })
        .has_value();
  }

  // The exported menu, re-read until `ready` holds (or the patience ran out).
  MenuNode layout(const std::function<bool(const MenuNode&)>& ready) {
    MenuNode last;
    (void)wait_for<bool>([&]() -> std::optional<bool> {
      if (auto l = client_->layout(item_.bus_name, menu_path_)) last = *l;
      return ready(last) ? std::optional<bool>(true) : std::nullopt;
    });
    return last;
  }

  // The systray's picture once it shows an icon: enough pixels drawn on the panel's background.
  std::optional<Picture> icon_shown() {
    return wait_for<Picture>([&]() -> std::optional<Picture> {
      auto tray = screen_->systray();
      auto picture = tray ? screen_->picture(*tray) : std::nullopt;
      if (!picture || picture->ink() < kIconInk) return std::nullopt;
      return picture;
    });
  }

  struct OpenMenu {
    Window window = None;
    Picture picture;
    std::vector<MenuRow> rows;
  };

  // Clicks the icon once the systray shows it and waits until the panel's
  // menu is open and drawn with a row for every entry of the exported menu.
  std::optional<OpenMenu> open_menu() {
    const auto exported = separators_of(layout([](const MenuNode& n) { return !n.children.empty(); }));
    if (!icon_shown()) return std::nullopt;
    auto tray = screen_->systray();
    if (!tray || !screen_->click_middle(*tray)) return std::nullopt;
    return wait_for<OpenMenu>([&]() -> std::optional<OpenMenu> { return drawn_menu(exported); });
  }

  // The open menu, when it is drawn with the rows `exported` (true for a separator).
  std::optional<OpenMenu> drawn_menu(const std::vector<bool>& exported) {
    auto window = screen_->open_menu();
    auto picture = window ? screen_->picture(*window) : std::nullopt;
    if (!picture) return std::nullopt;
    auto rows = tray::testing::menu_rows(*picture);
    if (separators_of(rows) != exported) return std::nullopt;
    return OpenMenu{*window, std::move(*picture), std::move(rows)};
  }

  // Clicks the middle of a row of the open menu.
  ::testing::AssertionResult click_row(const OpenMenu& menu, const MenuRow& row) {
    if (auto r = screen_->click(menu.window, menu.picture.width / 2, (row.top + row.bottom) / 2); !r)
      return ::testing::AssertionFailure() << r.error();
    return ::testing::AssertionSuccess();
  }

  bool menu_closes() {
    return wait_for<bool>(
               [&]() -> std::optional<bool> { return screen_->open_menu() ? std::nullopt : std::optional<bool>(true); })
        .has_value();
  }

  // Runs a later launch with `words` to its end; answers its exit code.
  std::optional<int> launch(std::vector<std::string> words) {
    words.insert(words.begin(), kProgramBinary);
    testing::Process later;
    if (!later.start(words, env_, home_.dir / "later.out")) return std::nullopt;
    return later.wait();
  }

  // Pixels an icon inks at least (a blank systray inks none).
  static constexpr std::size_t kIconInk = 100;

  static inline platform::x11::testing::XServer* server_ = nullptr;
  static inline std::unique_ptr<tray::testing::XfcePanel> panel_;
  static inline std::string missing_;

  std::unique_ptr<tray::testing::PanelScreen> screen_;
  std::unique_ptr<tray::gtk::testing::PanelClient> client_;
  testing::ProgramHome home_;
  std::map<std::string, std::string> env_;
  testing::Process program_;
  tray::gtk::testing::Watcher::Item item_;
  std::string menu_path_;
};

TEST_F(RealPanel, ShowsTheIconAndDrawsTheExportedMenuRowForRow) {
  ASSERT_NO_FATAL_FAILURE(start_in_panel());
  EXPECT_TRUE(icon_shown()) << "the systray shows no icon\n" << log();
  const auto exported = layout([](const MenuNode& n) { return n.find("Quit tessmar") != nullptr; });
  ASSERT_TRUE(exported.find("Quit tessmar")) << log();
  auto menu = open_menu();
  EXPECT_TRUE(menu) << "no menu drawn with a row for each of the " << exported.children.size() << " entries\n" << log();
  ASSERT_TRUE(screen_->key("Escape"));
  EXPECT_TRUE(menu_closes());
}

TEST_F(RealPanel, APickInTheMenuDrivesTheEngineAndTheOpenMenuFollowsTheEngine) {
  ASSERT_NO_FATAL_FAILURE(start_in_panel());
  ASSERT_TRUE(testing::overlay_shows_intensity(server_->display(), 40)) << log();
  auto menu = open_menu();
  ASSERT_TRUE(menu) << log();
  // The second text row: "Disable dimming" (the first, the status line, cannot be picked).
  const auto items = items_of(menu->rows);
  ASSERT_TRUE(click_row(*menu, items.at(1)));
  EXPECT_TRUE(menu_closes());
  EXPECT_TRUE(testing::overlays_hidden(server_->display())) << log();
  auto root = layout([](const MenuNode& n) { return n.find("Enable dimming") != nullptr; });
  ASSERT_TRUE(root.find("Dimming off")) << log();

  // Open, the menu shows dimming off; a second launch's words switch it on
  // and off again, and the status line the panel draws follows each time.
  menu = open_menu();
  ASSERT_TRUE(menu) << log();
  const auto status = items_of(menu->rows).at(0);
  const auto off = menu->picture.rows(status.top, status.bottom);
  const auto exported = separators_of(menu->rows);
  auto status_now = [&]() -> std::optional<Picture> {
    auto drawn = drawn_menu(exported);
    if (!drawn) return std::nullopt;
    return drawn->picture.rows(status.top, status.bottom);
  };
  ASSERT_EQ(launch({"on"}), 0);
  EXPECT_TRUE(wait_for<bool>([&]() -> std::optional<bool> {
    auto now = status_now();
    return now && *now != off ? std::optional<bool>(true) : std::nullopt;
  })) << "the open menu still shows dimming off\n"
      << log();
  EXPECT_TRUE(
      layout([](const MenuNode& n) { return n.find("Dimming \u00B7 40%") != nullptr; }).find("Disable dimming"));
  ASSERT_EQ(launch({"off"}), 0);
  EXPECT_TRUE(wait_for<bool>([&]() -> std::optional<bool> {
    auto now = status_now();
    return now && *now == off ? std::optional<bool>(true) : std::nullopt;
  })) << "the open menu does not show dimming off again\n"
      << log();
  EXPECT_TRUE(screen_->open_menu()) << "the menu closed by itself";
}

TEST_F(RealPanel, QuitInTheMenuEndsTheProgramAndTakesTheIconAway) {
  ASSERT_NO_FATAL_FAILURE(start_in_panel());
  auto menu = open_menu();
  ASSERT_TRUE(menu) << log();
  ASSERT_TRUE(click_row(*menu, items_of(menu->rows).back()));  // "Quit tessmar"
  EXPECT_EQ(program_.wait(), 0) << log();
  EXPECT_TRUE(item_gone()) << "the watcher still lists the item";
  EXPECT_TRUE(icon_gone()) << "the systray still shows an icon";
}

// As at login, where the program may start before the panel: the item
// registers with the watcher that comes later, and its menu opens there.
TEST_F(RealPanel, APanelThatStartsAfterTheProgramShowsItsIconAndMenu) {
  ASSERT_TRUE(panel_->stop());
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_TRUE(panel_->run());
  ASSERT_NO_FATAL_FAILURE(find_item());
  EXPECT_TRUE(open_menu()) << log();
}

}  // namespace
}  // namespace tessmar::app
