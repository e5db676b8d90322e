// The real program's update, end to end: it is installed in a folder of the
// test's own, its tray's "Check for Updates" finds a release on a loopback
// host, signed with a key the test makes, and the user confirms in the
// settings window (a click on the offered button). A good release is renamed
// over the installed file and the restart starts that file, the new version;
// a release whose signature does not match leaves the program as it was and
// opens the download page the program's build names.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/Xutil.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "infra/updater/manifest.hpp"
#include "infra/updater/signature.hpp"
#include "support/app/program_fixture.hpp"
#include "support/bus.hpp"
#include "support/loopback_http_server.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/process.hpp"
#include "support/tray/gtk/fake_panel.hpp"

namespace tessmar::app {
namespace {

using namespace std::chrono_literals;
using tray::gtk::testing::MenuNode;

constexpr const char* kCurrent = TESSMAR_UPDATE_CURRENT_BINARY;
constexpr const char* kNext = TESSMAR_UPDATE_NEXT_BINARY;
constexpr const char* kNextVersion = TESSMAR_NEXT_VERSION;
constexpr const char* kDownloadPage = "https://downloads.example/tessmar";

std::string file_bytes(const std::filesystem::path& path) { return testing::TempDir::read(path); }

// Waits (with the shared patience) until `done` holds.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + testing::kPatience;
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  return done();
}

class UpdateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = platform::x11::testing::shared_server(&why);
    if (server_ == nullptr) TESSMAR_PEER_MISSING() << "cannot run a private X server (" << why << ")";
    if (::access("/usr/bin/xdotool", X_OK) != 0) TESSMAR_PEER_MISSING() << "xdotool is not installed";
    auto bus = testing::SessionBus::start();
    if (!bus) TESSMAR_PEER_MISSING() << bus.error();
    bus_ = std::move(*bus);
    auto watcher = tray::gtk::testing::Watcher::start(bus_->address());
    ASSERT_TRUE(watcher) << watcher.error();
    watcher_ = std::move(*watcher);
    auto panel = tray::gtk::testing::PanelClient::connect(bus_->address(), nullptr);
    ASSERT_TRUE(panel) << panel.error();
    panel_ = std::move(*panel);
    client_ = std::make_unique<platform::x11::testing::Client>(server_->display());
    ASSERT_NE(client_->display(), nullptr);

    // The program installed where its user may replace it.
    std::filesystem::create_directories(installed().parent_path());
    std::filesystem::copy_file(kCurrent, installed());
    std::filesystem::permissions(installed(), std::filesystem::perms(0755));
    // The desktop's web browser: a script that notes the address it is given.
    const auto browser = home_.dir.write("browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.opened\"\n");
    std::filesystem::permissions(browser, std::filesystem::perms(0755));
    std::filesystem::create_directories(home_.data() / "applications");
    std::ofstream(home_.data() / "applications/test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << browser.string()
        << " %u\nMimeType=x-scheme-handler/https;\n";
    std::ofstream(home_.config() / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n";
  }

  void TearDown() override {
    // A restarted program is no child of the test's: it is asked to quit.
    if (restarted_ > 0) ::kill(restarted_, SIGTERM);
  }

  std::filesystem::path installed() const { return home_.dir / "bin" / "tessmar"; }
  std::filesystem::path opened() const { return home_.dir / "browser.sh.opened"; }
  std::string text() const { return testing::TempDir::read(out()); }
  std::filesystem::path out() const { return home_.dir / "program.out"; }

  // A loopback host offering the next version's file with `signature`.
  void serve_release(const std::string& release, const std::string& signature) {
    manifest_ = nlohmann::json{
        {"version", kNextVersion},
        {"notes", "A test release"},
        {"platforms",
         {{std::string(infra::updater::current_platform()),
           {{"url", host_.base_url() + "/tessmar-next"}, {"size", release.size()}, {"signature", signature}}}}}};
    release_ = release;
    host_.set_handler([this](const testing::ReceivedRequest& request) -> testing::CannedReply {
      if (request.target == "/tessmar-latest.json")
        return {200, manifest_.dump(), {{"Content-Type", "application/json"}}};
      if (request.target == "/tessmar-next") return {200, release_, {{"Content-Type", "application/octet-stream"}}};
      return {404, "", {}};
    });
  }

  // Starts the installed program, trusting `public_key`, and asks its tray
  // to check for updates until the check has found the release.
  void start_and_find_the_release(const std::string& public_key) {
    auto env = home_.env(server_->display(), bus_->address());
    env["TESSMAR_TEST_UPDATER_HOST"] = host_.base_url();
    env["TESSMAR_TEST_UPDATER_PUBLIC_KEY"] = public_key;
    env["TESSMAR_TEST_DOWNLOAD_PAGE"] = kDownloadPage;
    ASSERT_TRUE(program_.start({installed().string()}, env, out()));
    ASSERT_TRUE(testing::wait_for_text(out(), testing::kReadyLine)) << text();
    auto item = watcher_->wait_for_item(0, testing::kPatience);
    ASSERT_TRUE(item) << "the tray never registered\n" << text();
    const auto menu_path = panel_->string_property(item->bus_name, item->path, "Menu");
    std::optional<MenuNode> root;
    ASSERT_TRUE(eventually([&] {
      if (auto l = panel_->layout(item->bus_name, menu_path)) root = *l;
      return root && root->find("Check for Updates") != nullptr;
    }));
    // The page shows its window at start; the offer comes up in it.
    ASSERT_TRUE(eventually([&] { return settings_window().has_value(); })) << text();
    const std::string found = std::string("update found: ") + kNextVersion;
    bool checked = false;
    for (int attempt = 0; attempt < 10 && !checked; ++attempt) {
      ASSERT_TRUE(panel_->click(item->bus_name, menu_path, root->find("Check for Updates")->id));
      checked = testing::wait_for_text(out(), found, 2s);
    }
    ASSERT_TRUE(checked) << text();
  }

  std::optional<Window> settings_window() const {
    for (Window w : client_->root_list("_NET_CLIENT_LIST")) {
      char* name = nullptr;
      if (XFetchName(client_->display(), w, &name) == 0 || name == nullptr) continue;
      const bool match = std::string_view(name) == "tessmar Settings";
      XFree(name);
      if (match && client_->viewable(w)) return w;
    }
    return std::nullopt;
  }

  // Where the dialog's primary button is in window `w`, as shown on the
  // screen: the one wide run of the accent colour.
  std::optional<std::pair<int, int>> primary_button(Window w) const {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(client_->display(), w, &attributes) == 0) return std::nullopt;
    int root_x = 0;
    int root_y = 0;
    Window child = None;
    XTranslateCoordinates(client_->display(), w, client_->root(), 0, 0, &root_x, &root_y, &child);
    XImage* image =
        XGetImage(client_->display(), client_->root(), root_x, root_y, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    std::optional<std::pair<int, int>> found;
    for (int y = 0; y < attributes.height && !found; ++y) {
      int run = 0;
      for (int x = 0; x < attributes.width && !found; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        const int r = static_cast<int>((p >> 16) & 0xFF);
        const int g = static_cast<int>((p >> 8) & 0xFF);
        const int b = static_cast<int>(p & 0xFF);
        run = (b > r + 60 && b > g + 20) ? run + 1 : 0;
        if (run >= 80) found = std::pair{x - run / 2, y + 8};
      }
    }
    XDestroyImage(image);
    return found;
  }

  // Clicks the dialog's primary button whenever one shows, until `done` holds.
  bool confirm_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + testing::kPatience;
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      auto window = settings_window();
      auto button = window ? primary_button(*window) : std::nullopt;
      if (!button) {
        std::this_thread::sleep_for(50ms);
        continue;
      }
      testing::Process click;
      if (click.start({"/usr/bin/xdotool", "mousemove", "--window", std::to_string(*window),
                       std::to_string(button->first), std::to_string(button->second), "click", "1"},
                      {{"DISPLAY", server_->display()}}))
        click.wait();
      const auto settle = std::chrono::steady_clock::now() + 2s;
      while (!done() && std::chrono::steady_clock::now() < settle) std::this_thread::sleep_for(20ms);
    }
    return done();
  }

  // The process that owns the program's bus name now (0 when none does).
  pid_t bus_name_owner() const {
    std::string why;
    GDBusConnection* bus = tray::gtk::testing::connect_bus(bus_->address(), &why);
    if (bus == nullptr) return 0;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetConnectionUnixProcessID", g_variant_new("(s)", "com.tessmar.app"),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    pid_t pid = 0;
    if (reply != nullptr) {
      guint32 value = 0;
      g_variant_get(reply, "(u)", &value);
      pid = static_cast<pid_t>(value);
      g_variant_unref(reply);
    }
    g_object_unref(bus);
    return pid;
  }

  platform::x11::testing::XServer* server_ = nullptr;
  std::unique_ptr<testing::SessionBus> bus_;
  std::unique_ptr<tray::gtk::testing::Watcher> watcher_;
  std::unique_ptr<tray::gtk::testing::PanelClient> panel_;
  std::unique_ptr<platform::x11::testing::Client> client_;
  testing::ProgramHome home_;
  testing::LoopbackHttpServer host_;
  nlohmann::json manifest_;
  std::string release_;
  testing::Process program_;
  pid_t restarted_ = 0;
};

TEST_F(UpdateProgram, ItUpdatesItselfAndComesBackAsTheNewVersion) {
  const auto keys = infra::updater::generate_key_pair();
  const std::string release = file_bytes(kNext);
  ASSERT_FALSE(release.empty());
  auto signature =
      infra::updater::sign_update(keys.secret_key, {kNextVersion, std::string(infra::updater::current_platform())},
                                  release);
  ASSERT_TRUE(signature) << signature.error();
  serve_release(release, *signature);
  start_and_find_the_release(keys.public_key);

  // The user confirms the update, then the restart.
  const std::string installed_line = std::string("update ") + kNextVersion + " installed into " + installed().string();
  ASSERT_TRUE(confirm_until([&] { return text().find(installed_line) != std::string::npos; })) << text();
  EXPECT_EQ(file_bytes(installed()), release);
  ASSERT_TRUE(confirm_until([&] { return program_.wait(0ms).has_value(); })) << text();
  EXPECT_EQ(program_.wait(), 0) << text();

  // The installed file starts again: the new version, on the same folders.
  const std::string restarted = std::string("tessmar ") + kNextVersion + " starting";
  ASSERT_TRUE(eventually([&] {
    const std::string t = text();
    const auto at = t.find(restarted);
    return at != std::string::npos && t.find(testing::kReadyLine, at) != std::string::npos;
  })) << text();
  ASSERT_TRUE(eventually([&] { return (restarted_ = bus_name_owner()) > 0; })) << text();
  char exe[4096] = {};
  const auto link = "/proc/" + std::to_string(restarted_) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(exe, static_cast<std::size_t>(n)), installed().string());
}

TEST_F(UpdateProgram, AReleaseThatFailsItsCheckOpensTheBuildsDownloadPage) {
  const auto keys = infra::updater::generate_key_pair();
  const auto other = infra::updater::generate_key_pair();
  const std::string release = file_bytes(kNext);
  auto signature =
      infra::updater::sign_update(other.secret_key, {kNextVersion, std::string(infra::updater::current_platform())},
                                  release);
  ASSERT_TRUE(signature) << signature.error();
  serve_release(release, *signature);
  start_and_find_the_release(keys.public_key);

  ASSERT_TRUE(confirm_until([&] { return testing::TempDir::read(opened()).find(kDownloadPage) != std::string::npos; }))
      << text();
  EXPECT_EQ(testing::TempDir::read(opened()), std::string(kDownloadPage) + "\n");
  EXPECT_NE(text().find(std::string("update ") + kNextVersion + " refused"), std::string::npos) << text();
  EXPECT_EQ(file_bytes(installed()), file_bytes(kCurrent));
  program_.signal(SIGTERM);
  EXPECT_EQ(program_.wait(), 0);
}

}  // namespace
}  // namespace tessmar::app
