// The real program's tray as a desktop panel sees it, on a private X server
// and session bus with a StatusNotifierWatcher: the exported menu through
// com.canonical.dbusmenu GetLayout, dimming switched off and a preset picked
// through its Event method, a change made elsewhere (a second launch's
// words) followed by the menu, and Quit ending the program with 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "core/config/app_config.hpp"
#include "core/json/json.hpp"

#include "support/app/program_fixture.hpp"
#include "support/bus.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/process.hpp"
#include "support/tray/gtk/fake_panel.hpp"

namespace tessmar::app {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;
using testing::kProgramBinary;
using tray::gtk::testing::MenuNode;

std::vector<std::string> lines(const MenuNode& n) {
  std::vector<std::string> out;
  n.render(out);
  return out;
}

TEST(TrayProgram, APanelReadsTheMenuDrivesTheEngineAndQuits) {
  std::string why;
  auto* server = platform::x11::testing::shared_server(&why);
  if (server == nullptr) TESSMAR_PEER_MISSING() << "cannot run a private X server (" << why << ")";
  auto bus = testing::SessionBus::start();
  if (!bus) TESSMAR_PEER_MISSING() << bus.error();
  auto watcher = tray::gtk::testing::Watcher::start((*bus)->address());
  ASSERT_TRUE(watcher) << watcher.error();
  auto panel = tray::gtk::testing::PanelClient::connect((*bus)->address(), nullptr);
  ASSERT_TRUE(panel) << panel.error();

  testing::ProgramHome home;
  testing::Process program;
  const auto out = home.dir / "program.out";
  const auto env = home.env(server->display(), (*bus)->address());
  ASSERT_TRUE(program.start({kProgramBinary}, env, out));
  auto item = (*watcher)->wait_for_item(0, testing::kPatience);
  ASSERT_TRUE(item) << "the tray never registered\n" << testing::TempDir::read(out);
  EXPECT_EQ((*panel)->string_property(item->bus_name, item->path, "Id"), "tessmar-tray");
  const auto menu_path = (*panel)->string_property(item->bus_name, item->path, "Menu");
  ASSERT_FALSE(menu_path.empty());

  // Re-reads the menu until `ready` holds (the menu follows the engine every 250 ms).
  auto layout = [&](const std::function<bool(const MenuNode&)>& ready) {
    MenuNode last;
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto l = (*panel)->layout(item->bus_name, menu_path)) {
        last = *l;
        if (ready(last)) break;
      }
      std::this_thread::sleep_for(20ms);
    }
    return last;
  };
  auto click = [&](const MenuNode& root, const std::string& label) {
    const MenuNode* node = root.find(label);
    return node != nullptr && (*panel)->click(item->bus_name, menu_path, node->id).has_value();
  };

  auto root = layout([](const MenuNode& n) { return n.find("Quit tessmar") != nullptr; });
  const auto shown = lines(root);
  ASSERT_GE(shown.size(), 27u) << ::testing::PrintToString(shown);
  // The display's own line depends on the X server's name for its screen.
  const std::vector<std::string> top(shown.begin(), shown.begin() + 17);
  EXPECT_THAT(top, ElementsAreArray({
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
                   }));
  EXPECT_TRUE(shown[17].starts_with("  [x] ")) << shown[17];
  const std::vector<std::string> bottom(shown.end() - 9, shown.end());
  EXPECT_THAT(bottom,
              ElementsAreArray({"---", "Settings\u2026", "Check for Updates", "---", "Export Logs", "Official Website",
                                "---", "tessmar v" TESSMAR_VERSION " (disabled)", "Quit tessmar"}));

  // "toggle": dimming goes off, and the menu says so.
  ASSERT_TRUE(click(root, "Disable dimming"));
  root = layout([](const MenuNode& n) { return n.find("Enable dimming") != nullptr; });
  ASSERT_TRUE(root.find("Dimming off")) << ::testing::PrintToString(lines(root));

  // "intensity:80": the engine takes it and the menu follows.
  ASSERT_TRUE(click(root, "80%"));
  root = layout([](const MenuNode& n) { return n.find("Dimming \u00B7 80%") != nullptr; });
  ASSERT_TRUE(root.find("Dimming \u00B7 80%")) << ::testing::PrintToString(lines(root));
  EXPECT_EQ(root.find("80%")->toggle_state, 1);
  EXPECT_EQ(root.find("40%")->toggle_state, 0);

  // A change made elsewhere: a second launch's words set the intensity.
  testing::Process later;
  ASSERT_TRUE(later.start({kProgramBinary, "dim", "20"}, env, home.dir / "later.out"));
  EXPECT_EQ(later.wait(), 0) << testing::TempDir::read(home.dir / "later.out");
  root = layout([](const MenuNode& n) { return n.find("Dimming \u00B7 20%") != nullptr; });
  ASSERT_TRUE(root.find("Dimming \u00B7 20%")) << ::testing::PrintToString(lines(root));
  EXPECT_EQ(root.find("20%")->toggle_state, 1);
  EXPECT_EQ(root.find("80%")->toggle_state, 0);

  // "quit" ends the program with code 0.
  (void)click(root, "Quit tessmar");  // the program may end before it answers
  EXPECT_EQ(program.wait(), 0) << testing::TempDir::read(out);
}

// A fresh installation started in the background (the window stays hidden):
// the tray's "Export Logs" makes an archive in the log folder, and the user
// learns where it is from a system notification, here to the stand-in server
// that the bus starts on demand.
TEST(TrayProgram, ExportLogsOnAFreshInstallationTellsWhereTheArchiveIs) {
  std::string why;
  auto* server = platform::x11::testing::shared_server(&why);
  if (server == nullptr) TESSMAR_PEER_MISSING() << "cannot run a private X server (" << why << ")";
  testing::ProgramHome home;
  const auto notifications = home.dir / "notifications";
  auto bus = testing::SessionBus::start({testing::notification_server(notifications)});
  if (!bus) TESSMAR_PEER_MISSING() << bus.error();
  auto watcher = tray::gtk::testing::Watcher::start((*bus)->address());
  ASSERT_TRUE(watcher) << watcher.error();
  auto panel = tray::gtk::testing::PanelClient::connect((*bus)->address(), nullptr);
  ASSERT_TRUE(panel) << panel.error();

  auto config = core::config::AppConfig::defaults();
  config.general.start_minimized = true;
  std::filesystem::create_directories(home.data() / "com.tessmar.app");
  {
    std::ofstream store(home.data() / "com.tessmar.app/store.json", std::ios::trunc);
    store << nlohmann::json{{"config", core::json::to_tree(config)}}.dump();
  }
  testing::Process program;
  const auto out = home.dir / "program.out";
  ASSERT_TRUE(program.start({kProgramBinary}, home.env(server->display(), (*bus)->address()), out));
  ASSERT_TRUE(testing::wait_for_text(out, testing::kReadyLine)) << testing::TempDir::read(out);
  auto item = (*watcher)->wait_for_item(0, testing::kPatience);
  ASSERT_TRUE(item) << "the tray never registered\n" << testing::TempDir::read(out);
  const auto menu_path = (*panel)->string_property(item->bus_name, item->path, "Menu");
  std::optional<MenuNode> root;
  const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
  while (!(root && root->find("Export Logs")) && std::chrono::steady_clock::now() < deadline) {
    if (auto l = (*panel)->layout(item->bus_name, menu_path)) root = *l;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(root && root->find("Export Logs"));
  // The page answers the tray's event once it has loaded: the item is
  // clicked again until it has.
  const auto logs = home.data() / "com.tessmar.app/logs";
  const std::string told = "Logs exported: " + (logs / "logs_").string();
  bool exported = false;
  const auto export_deadline = std::chrono::steady_clock::now() + testing::kPatience;
  while (!exported && std::chrono::steady_clock::now() < export_deadline) {
    ASSERT_TRUE((*panel)->click(item->bus_name, menu_path, root->find("Export Logs")->id));
    exported = testing::wait_for_text(notifications, told, 2s);
  }
  ASSERT_TRUE(exported) << testing::TempDir::read(notifications) << testing::TempDir::read(out);
  const auto record = nlohmann::json::parse(
      testing::TempDir::read(notifications).substr(0, testing::TempDir::read(notifications).find('\n')));
  const std::filesystem::path archive = record["body"].get<std::string>().substr(std::string("Logs exported: ").size());
  EXPECT_TRUE(std::filesystem::is_regular_file(archive)) << archive;
  EXPECT_EQ(record["summary"], "tessmar");
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait(), 0);
}

}  // namespace
}  // namespace tessmar::app
