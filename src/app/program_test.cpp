// The real program in real processes, on a private X server and a private
// session bus: start-up (with no warnings of X errors, and with a stored
// shortcut that cannot be read), no graphics driver with the page, second launches handing their words over,
// deep-link URLs, the desktop entry, system and screen sleep and wake (a
// private system bus with a stand-in logind, the X screen saver), quitting,
// and starting without a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "core/config/app_config.hpp"
#include "core/json/json.hpp"
#include "support/app/overlay_probe.hpp"
#include "support/app/program_fixture.hpp"
#include "support/bus.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/stand_in_logind.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/process.hpp"

namespace tessmar::app {
namespace {

using ::testing::HasSubstr;
using testing::kProgramBinary;
using testing::kReadyLine;
using ::testing::Not;
using testing::overlay_shows_intensity;
using testing::overlays_hidden;
using testing::ProgramHome;
using testing::wait_for_text;

// A free loopback port (bound once and released).
std::uint16_t free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// The body of the MCP server's answer to an initialisation on `port`, or
// empty while no server answers.
std::string mcp_initialize(std::uint16_t port, std::string_view token) {
  namespace http = boost::beast::http;
  try {
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
    http::request<http::string_body> request{http::verb::post, "/mcp", 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    request.set(http::field::authorization, "Bearer " + std::string(token));
    request.set(http::field::content_type, "application/json");
    request.set(http::field::accept, "application/json, text/event-stream");
    request.body() = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
                     R"("capabilities":{},"clientInfo":{"name":"program-test","version":"1"}}})";
    request.prepare_payload();
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response.body();
  } catch (const std::exception&) {
    return {};
  }
}

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = platform::x11::testing::shared_server(&why);
    if (server_ == nullptr) TESSMAR_PEER_MISSING() << "cannot run a private X server (" << why << ")";
    auto bus = testing::SessionBus::start();
    if (!bus) TESSMAR_PEER_MISSING() << bus.error();
    bus_ = std::move(*bus);
  }

  std::map<std::string, std::string> env(const ProgramHome& home, bool with_bus = true) const {
    return home.env(server_->display(), with_bus ? bus_->address() : "");
  }

  // Starts the first instance and waits until its set-up step is done.
  void start_first(std::vector<std::string> words = {}, bool with_bus = true) {
    start_first_with(env(home_, with_bus), std::move(words));
  }
  void start_first_with(const std::map<std::string, std::string>& environment, std::vector<std::string> words = {}) {
    std::vector<std::string> argv{kProgramBinary};
    argv.insert(argv.end(), words.begin(), words.end());
    ASSERT_TRUE(first_.start(argv, environment, first_out()).has_value());
    ASSERT_TRUE(wait_for_text(first_out(), kReadyLine)) << testing::TempDir::read(first_out());
  }

  // The settings the program finds in its store at start.
  void store(const core::config::AppConfig& config) const {
    const auto file = home_.data() / "com.tessmar.app/store.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << core::json::Json{{"config", core::json::to_tree(config)}}.dump();
  }

  // Runs a later launch to its end; answers its exit code.
  std::optional<int> launch(std::vector<std::string> words, const ProgramHome& home, bool with_bus = true) {
    std::vector<std::string> argv{kProgramBinary};
    argv.insert(argv.end(), words.begin(), words.end());
    testing::Process later;
    if (!later.start(argv, env(home, with_bus), home.dir / "later.out")) return std::nullopt;
    return later.wait();
  }

  std::filesystem::path first_out() const { return home_.dir / "first.out"; }
  std::string first_text() const { return testing::TempDir::read(first_out()); }

  void TearDown() override {
    if (server_ == nullptr || !bus_) return;
    first_.signal(SIGTERM);
    first_.wait();
  }

  platform::x11::testing::XServer* server_ = nullptr;
  std::unique_ptr<testing::SessionBus> bus_;
  ProgramHome home_;
  testing::Process first_;
};

TEST_F(ProgramRun, ASecondLaunchHandsItsWordsToTheFirstAndEndsWithZero) {
  start_first();
  ProgramHome second_home;  // its own folders: it must write nothing there
  EXPECT_EQ(launch({"dim", "30"}, second_home), 0);
  EXPECT_TRUE(wait_for_text(first_out(), "second launch with 2 word(s)")) << first_text();
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 30)) << first_text();
  EXPECT_FALSE(std::filesystem::exists(second_home.state() / "com.tessmar.app/tessmar.log"));
  EXPECT_FALSE(std::filesystem::exists(second_home.data() / "com.tessmar.app"));
  EXPECT_THAT(testing::TempDir::read(second_home.dir / "later.out"), Not(HasSubstr(std::string(kReadyLine))));
  // A launch that finds no session bus (its address unset) hands over to the
  // same instance through the runtime folder instead of starting another.
  EXPECT_EQ(launch({"dim", "35"}, home_, /*with_bus=*/false), 0);
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 35)) << first_text();
  EXPECT_THAT(testing::TempDir::read(home_.dir / "later.out"), Not(HasSubstr(std::string(kReadyLine))));
}

TEST_F(ProgramRun, DimmingIsOnAtStartWithTheActiveProfilesIntensity) {
  start_first();
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 40)) << first_text();
}

TEST_F(ProgramRun, WordsThatLookLikeOptionsArriveUnchanged) {
  start_first();
  EXPECT_EQ(launch({"dim", "--value", "75", "--value=75", "--helpful", "-x", "--", "profile", "use", "Deep Work"},
                   home_),
            0);
  EXPECT_TRUE(wait_for_text(
      first_out(),
      R"(second launch with 10 word(s) ["dim","--value","75","--value=75","--helpful","-x","--","profile","use","Deep Work"])"))
      << first_text();
}

// --help and --version are answered by the launch itself, before anything
// starts: with an instance running nothing is handed over, and without a
// display or bus nothing is missed; nothing is written to its folders.
TEST_F(ProgramRun, HelpAndVersionPrintTheirTextAndEndWithZeroBeforeAnythingStarts) {
  start_first();
  const std::string usage_start = "Usage: tessmar [WORD]...\n";
  const std::string version = std::string("tessmar ") + TESSMAR_VERSION + "\n";
  struct Case {
    std::vector<std::string> words;
    std::string printed;  // the start of standard output
    bool whole;           // and all of it
  };
  const Case cases[] = {
      {{"--help"}, usage_start, false}, {{"-h"}, usage_start, false}, {{"dim", "30", "--help"}, usage_start, false},
      {{"--version"}, version, true},   {{"-V"}, version, true},      {{"on", "--version"}, version, true},
  };
  for (const Case& c : cases) {
    for (bool desktop : {true, false}) {
      SCOPED_TRACE(nlohmann::json(c.words).dump() + (desktop ? " with the desktop" : " without display and bus"));
      ProgramHome home;
      std::vector<std::string> argv{kProgramBinary};
      argv.insert(argv.end(), c.words.begin(), c.words.end());
      testing::Process later;
      ASSERT_TRUE(later.start(argv, desktop ? env(home) : home.env("", ""), home.dir / "later.out"));
      EXPECT_EQ(later.wait(), 0);
      const std::string out = testing::TempDir::read(home.dir / "later.out");
      if (c.whole) {
        EXPECT_EQ(out, c.printed);
      } else {
        EXPECT_TRUE(out.starts_with(c.printed)) << out;
        EXPECT_THAT(out, HasSubstr("tessmar://profile/NAME"));
      }
      EXPECT_TRUE(std::filesystem::is_empty(home.data()));
      EXPECT_TRUE(std::filesystem::is_empty(home.state()));
      EXPECT_TRUE(std::filesystem::is_empty(home.runtime()));
    }
  }
  // The running instance heard of none of them; a later launch still reaches it.
  EXPECT_EQ(launch({"off"}, home_), 0);
  EXPECT_TRUE(wait_for_text(first_out(), "second launch with 1 word(s)")) << first_text();
  EXPECT_THAT(first_text(), Not(HasSubstr("--help")));
  EXPECT_THAT(first_text(), Not(HasSubstr("--version")));
}

TEST_F(ProgramRun, AUrlWordReachesTheFirstAsADeepLinkEvent) {
  start_first();
  EXPECT_EQ(launch({"tessmar://dim/40"}, home_), 0);
  EXPECT_TRUE(wait_for_text(first_out(), R"(deep-link://new-url ["tessmar://dim/40"])")) << first_text();
}

TEST_F(ProgramRun, AProfileUrlOfASecondLaunchSwitchesTheFirstsProfile) {
  // A store with a second profile, "Deep Work" at 70 percent, written from
  // the one a first run saved.
  const auto store_file = home_.data() / "com.tessmar.app/store.json";
  start_first();
  ASSERT_EQ(launch({"dim", "40"}, home_), 0);  // an edit saves the settings
  const auto saved = std::chrono::steady_clock::now() + testing::kPatience;
  while (!std::filesystem::exists(store_file) && std::chrono::steady_clock::now() < saved)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  first_.signal(SIGTERM);
  ASSERT_EQ(first_.wait(), 0);
  auto store = nlohmann::json::parse(testing::TempDir::read(store_file), nullptr, false);
  ASSERT_TRUE(store.is_object() && store["config"]["profiles"].is_array()) << store.dump();
  auto deep = store["config"]["profiles"][0];
  deep["id"] = "deep-work";
  deep["name"] = "Deep Work";
  deep["intensity"] = 70;
  store["config"]["profiles"].push_back(deep);
  {
    std::ofstream out(store_file, std::ios::trunc);
    out << store.dump();
  }

  start_first();
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 40)) << first_text();
  EXPECT_EQ(launch({"tessmar://profile/Deep%20Work"}, home_), 0);
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 70)) << first_text();
}

TEST_F(ProgramRun, DeepLinksAreReadAsTheUrlStandardReadsThem) {
  start_first();
  ASSERT_EQ(launch({"off"}, home_), 0);
  ASSERT_TRUE(wait_for_text(first_out(), "second launch with 1 word(s)")) << first_text();
  // A raw space, a non-ASCII letter and "|" are valid in a URL's path: the
  // event is carried out whole (the profiles do not exist; dimming goes on).
  // A word that is not UTF-8 is no URL and is left out.
  EXPECT_EQ(launch({"tessmar://on", "tessmar://profile/Deep Work", "tessmar://profile/\xff",
                    "tessmar://profile/Caf\xc3\xa9", "tessmar://profile/A|B"},
                   home_),
            0);
  EXPECT_TRUE(wait_for_text(first_out(), R"(carrying out 4 action(s) of the deep link ["tessmar://on",)"
                                         R"("tessmar://profile/Deep%20Work","tessmar://profile/Caf%C3%A9",)"
                                         R"("tessmar://profile/A|B"])"))
      << first_text();
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 40)) << first_text();
}

TEST_F(ProgramRun, TheFirstLaunchsUrlIsADeepLinkEventOnceSetUpListens) {
  // A word that is not UTF-8 is no URL: it is left out, and start-up goes on.
  start_first({"tessmar://profile/\xff", "tessmar://on"});
  EXPECT_TRUE(wait_for_text(first_out(), R"(deep-link://new-url ["tessmar://on"])")) << first_text();
}

TEST_F(ProgramRun, StartUpWritesTheLogFileAndTheUrlHandlerEntry) {
  start_first();
  EXPECT_THAT(first_text(), HasSubstr("components: single-instance, deep-link, log, opener, process, store, "
                                      "global-shortcut, autostart, updater, dialog, notification, kitemetrics\n"));
  // The log folder exists from the start: a log export has one to pack.
  EXPECT_TRUE(std::filesystem::is_directory(home_.data() / "com.tessmar.app/logs"));
  const auto log_file = home_.state() / "com.tessmar.app/tessmar.log";
  EXPECT_THAT(testing::TempDir::read(log_file), HasSubstr("[INFO][tessmar_lib] tessmar "));
  const auto entry = testing::TempDir::read(home_.data() / "applications/com.tessmar.app.desktop");
  EXPECT_THAT(entry, HasSubstr("MimeType=x-scheme-handler/tessmar;\n"));
  EXPECT_THAT(entry, HasSubstr(std::string("Exec=") + kProgramBinary + " %u\n"));
  EXPECT_THAT(testing::TempDir::read(home_.config() / "mimeapps.list"),
              HasSubstr("x-scheme-handler/tessmar=com.tessmar.app.desktop"));
}

// Stored settings with a shortcut that cannot be read and an active profile
// id that names no profile: both are logged, and the program dims.
TEST_F(ProgramRun, OddStoredSettingsAreLoggedAndStartUpGoesOnDimming) {
  auto config = core::config::AppConfig::defaults();
  ASSERT_FALSE(config.hotkeys.empty());
  config.hotkeys[0].accelerator = "Control+F99999999999";
  config.active_profile_id = "gone";
  store(config);
  const auto stored = testing::TempDir::read(home_.data() / "com.tessmar.app/store.json");
  start_first();
  EXPECT_THAT(first_text(), HasSubstr("[WARN][tessmar_lib] hotkey 'Control+F99999999999' not registered: the "
                                      "shortcut 'Control+F99999999999' has an unknown key 'F99999999999' (function "
                                      "keys are F1 to F24)\n"));
  EXPECT_THAT(first_text(), HasSubstr("[WARN][tessmar_lib] config repaired: the active profile id names no profile; "
                                      "the first profile is the active one\n"));
  EXPECT_THAT(first_text(), Not(HasSubstr("Failed to setup app")));
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 40)) << first_text();
  EXPECT_EQ(testing::TempDir::read(home_.data() / "com.tessmar.app/store.json"), stored) << "the store is kept";
}

// A web view that may use the engine's GPU buffers (the user's
// WEBKIT_DISABLE_DMABUF_RENDERER=0) has GTK try GL on its window, and GTK's
// trapped GLX request (destroying a drawable whose window is gone) fails
// after GTK forgot its trap; the backend's handler sees it, as the whole
// process's, and leaves it at Debug level.
TEST_F(ProgramRun, StartUpWarnsOfNoXError) {
  auto environment = env(home_);
  environment["WEBKIT_DISABLE_DMABUF_RENDERER"] = "0";
  start_first_with(environment);
  EXPECT_TRUE(wait_for_text(first_out(),
                            "[DEBUG][tessmar_lib::platform::x11] X error of another library's "
                            "connection: GLXBadWindow (request 150.32"))
      << first_text();
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 40)) << first_text();
  EXPECT_THAT(first_text(), Not(HasSubstr("[WARN][tessmar_lib::platform::x11] X error")));
}

// The page is painted without hardware acceleration: once it has loaded, no
// EGL library or graphics driver is mapped into the program (Mesa's would
// bring LLVM along, 13 MiB of the program's own memory).
TEST_F(ProgramRun, TheLoadedPageBringsNoGraphicsDriverIntoTheProgram) {
  start_first();
  ASSERT_TRUE(wait_for_text(first_out(), "web view loaded tessmar-ui://localhost/")) << first_text();
  const std::string maps = testing::TempDir::read("/proc/" + std::to_string(first_.pid()) + "/maps");
  ASSERT_THAT(maps, HasSubstr("libwebkit2gtk")) << "the web engine is loaded";
  EXPECT_THAT(maps, Not(HasSubstr("libEGL_"))) << maps;
  EXPECT_THAT(maps, Not(HasSubstr("_dri.so"))) << maps;
  EXPECT_THAT(maps, Not(HasSubstr("libLLVM"))) << maps;
}

// Keys held through xdotool, released however the test ends.
class HeldKeys {
 public:
  explicit HeldKeys(std::string display) : display_(std::move(display)) {}
  ~HeldKeys() { (void)run("keyup shift alt ctrl"); }
  bool run(const std::string& args) const {
    return std::system(("DISPLAY=" + display_ + " xdotool " + args).c_str()) == 0;
  }

 private:
  std::string display_;
};

// The screens' sleep and wake come from the X screen saver (as `xset s
// activate` and `xset s reset` ask for it), the system's from logind.
TEST_F(ProgramRun, AWakeEndsARevealLeftHeldAndTheScreenSaverIsScreenSleepAndWake) {
  if (!platform::x11::testing::find_program("xdotool")) TESSMAR_PEER_MISSING() << "xdotool is not installed";
  auto system_bus = testing::SystemBus::start();
  if (!system_bus) TESSMAR_PEER_MISSING() << system_bus.error();
  auto logind = platform::x11::testing::StandInLogind::start((*system_bus)->address());
  ASSERT_TRUE(logind) << logind.error();
  auto e = env(home_);
  e["DBUS_SYSTEM_BUS_ADDRESS"] = (*system_bus)->address();
  start_first_with(e);
  ASSERT_TRUE(wait_for_text(first_out(), "system sleep and wake followed through logind on the system bus\n"))
      << first_text();
  ASSERT_TRUE(overlay_shows_intensity(server_->display(), 40)) << first_text();

  // Control+Alt held reveals; the system sleeps and wakes with it still
  // down (its release went missing): the wake dims again.
  HeldKeys keys(server_->display());
  ASSERT_TRUE(keys.run("keydown ctrl+alt"));
  ASSERT_TRUE(overlays_hidden(server_->display())) << first_text();
  ASSERT_TRUE((*logind)->prepare_for_sleep(true));
  ASSERT_TRUE((*logind)->prepare_for_sleep(false));
  EXPECT_TRUE(wait_for_text(first_out(),
                            "[INFO][tessmar_lib::platform::linux] system did wake "
                            "(NSWorkspaceDidWakeNotification)\n"))
      << first_text();
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 40)) << first_text();
  // The tap starts afresh: the combination, still held, reveals again with the next modifier change.
  ASSERT_TRUE(keys.run("keydown shift"));
  EXPECT_TRUE(overlays_hidden(server_->display())) << first_text();
  ASSERT_TRUE(keys.run("keyup shift alt ctrl"));
  EXPECT_TRUE(overlay_shows_intensity(server_->display(), 40)) << first_text();

  Display* d = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(d, nullptr);
  XForceScreenSaver(d, ScreenSaverActive);
  XSync(d, False);
  EXPECT_TRUE(wait_for_text(first_out(),
                            "[INFO][tessmar_lib::platform::linux] screens did sleep "
                            "(NSWorkspaceScreensDidSleepNotification)\n"))
      << first_text();
  XForceScreenSaver(d, ScreenSaverReset);
  XSync(d, False);
  XCloseDisplay(d);
  EXPECT_TRUE(wait_for_text(first_out(),
                            "[INFO][tessmar_lib::platform::linux] screens did wake: resync reveal "
                            "state + focus snapshot\n"))
      << first_text();
  EXPECT_THAT(first_text(), Not(HasSubstr("no system bus")));
}

TEST_F(ProgramRun, WithoutASystemBusItSaysSoOnce) {
  start_first();
  EXPECT_TRUE(wait_for_text(first_out(), "system sleep and wake are not followed")) << first_text();
  const auto text = first_text();
  EXPECT_THAT(text, HasSubstr("[INFO][tessmar_lib::platform::x11] no system bus ("));
  EXPECT_EQ(text.find("no system bus ("), text.rfind("no system bus (")) << text;
}

TEST_F(ProgramRun, XdgOpenOfATessmarUrlReachesTheRunningInstance) {
  if (::access("/usr/bin/xdg-open", X_OK) != 0) TESSMAR_PEER_MISSING() << "xdg-open is not installed";
  start_first();
  testing::Process opener;
  ASSERT_TRUE(opener.start({"/usr/bin/xdg-open", "tessmar://toggle"}, env(home_), home_.dir / "xdg-open.out"));
  EXPECT_EQ(opener.wait(), 0) << testing::TempDir::read(home_.dir / "xdg-open.out");
  EXPECT_TRUE(wait_for_text(first_out(), R"(deep-link://new-url ["tessmar://toggle"])")) << first_text();
}

TEST_F(ProgramRun, ItsLogAndItsMcpServerNameTheBuildsVersion) {
  // Settings that switch the MCP server on, on a free port.
  auto config = core::config::AppConfig::defaults();
  config.mcp.enabled = true;
  config.mcp.port = free_port();
  config.mcp.token = "version-test-token";
  std::filesystem::create_directories(home_.data() / "com.tessmar.app");
  {
    std::ofstream out(home_.data() / "com.tessmar.app/store.json", std::ios::trunc);
    out << nlohmann::json{{"config", core::json::to_tree(config)}}.dump();
  }
  start_first();
  EXPECT_THAT(first_text(), HasSubstr(std::string("tessmar ") + TESSMAR_VERSION + " starting"));
  std::string answer;
  const auto listening = std::chrono::steady_clock::now() + testing::kPatience;
  while (answer.empty() && std::chrono::steady_clock::now() < listening) {
    answer = mcp_initialize(config.mcp.port, config.mcp.token);
    if (answer.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_THAT(answer,
              HasSubstr(std::string(R"("serverInfo":{"name":"tessmar-mcp","version":")") + TESSMAR_VERSION + "\""))
      << first_text();
}

// Without a desktop portal (the test's bus has none), a dark GTK theme is the
// desktop's appearance: the page reports it, and with "follow the system
// appearance" on the engine switches to the profile made for dark.
TEST_F(ProgramRun, ADarkGtkThemeIsFollowedWithoutAPortal) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* settings_ini;
  };
  for (const auto& c : std::vector<Case>{{"GTK_THEME", {{"GTK_THEME", "Adwaita:dark"}}, nullptr},
                                         {"settings.ini", {}, "[Settings]\ngtk-application-prefer-dark-theme=1\n"}}) {
    ProgramHome home;
    auto config = core::config::AppConfig::defaults();
    config.general.follow_system_appearance = true;
    config.triggers.clear();  // no appearance trigger: the profile made for dark follows
    auto night = config.profiles.front();
    night.id = "night";
    night.name = "Night";
    night.intensity = 70;
    night.appearance = core::config::ProfileAppearance::Dark;
    config.profiles.push_back(night);
    std::filesystem::create_directories(home.data() / "com.tessmar.app");
    {
      std::ofstream out(home.data() / "com.tessmar.app/store.json", std::ios::trunc);
      out << nlohmann::json{{"config", core::json::to_tree(config)}}.dump();
    }
    if (c.settings_ini != nullptr) {
      std::filesystem::create_directories(home.config() / "gtk-3.0");
      std::ofstream out(home.config() / "gtk-3.0/settings.ini");
      out << c.settings_ini;
    }
    auto e = env(home);
    for (const auto& [k, v] : c.env) e[k] = v;
    testing::Process program;
    const auto out = home.dir / "program.out";
    ASSERT_TRUE(program.start({kProgramBinary}, e, out).has_value());
    ASSERT_TRUE(wait_for_text(out, kReadyLine)) << testing::TempDir::read(out);
    EXPECT_TRUE(wait_for_text(out, "system appearance: dark")) << c.name << "\n" << testing::TempDir::read(out);
    EXPECT_TRUE(overlay_shows_intensity(server_->display(), 70)) << c.name << "\n" << testing::TempDir::read(out);
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(), 0);
  }
}

TEST_F(ProgramRun, WithoutASessionBusTheRuntimeFolderGuardHandsOver) {
  start_first({}, /*with_bus=*/false);
  EXPECT_THAT(first_text(), HasSubstr("single instance through the runtime folder: no session bus"));
  struct stat st {};
  ASSERT_EQ(::stat((home_.runtime() / "com.tessmar.app").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(launch({"dim", "30"}, home_, /*with_bus=*/false), 0);
  EXPECT_TRUE(wait_for_text(first_out(), "second launch with 2 word(s)")) << first_text();
  // A launch that has a session bus, where no instance owns the name, still
  // finds this one through the runtime folder.
  EXPECT_EQ(launch({"dim", "35", "on"}, home_), 0);
  EXPECT_TRUE(wait_for_text(first_out(), "second launch with 3 word(s)")) << first_text();
  EXPECT_THAT(testing::TempDir::read(home_.dir / "later.out"), Not(HasSubstr(std::string(kReadyLine))));
}

TEST_F(ProgramRun, TheRuntimeFolderGuardDropsAnOversizedHandOverAndGoesOn) {
  start_first({}, /*with_bus=*/false);
  const auto socket_path = home_.runtime() / "com.tessmar.app/instance.sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  const std::string flood(70 * 1024, 'x');
  // The primary stops reading at the cap and closes; the rest may not be sent.
  [[maybe_unused]] auto sent = ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
  ::close(fd);
  EXPECT_TRUE(wait_for_text(first_out(), "dropped a hand-over larger than 65536 bytes")) << first_text();
  EXPECT_EQ(launch({"on"}, home_, /*with_bus=*/false), 0);
  EXPECT_TRUE(wait_for_text(first_out(), "second launch with 1 word(s)")) << first_text();
}

TEST_F(ProgramRun, WithNeitherBusNorRuntimeFolderItStartsAloneAndSaysWhy) {
  auto e = env(home_, /*with_bus=*/false);
  e.erase("XDG_RUNTIME_DIR");
  ASSERT_TRUE(first_.start({kProgramBinary}, e, first_out()).has_value());
  ASSERT_TRUE(wait_for_text(first_out(), kReadyLine)) << first_text();
  EXPECT_THAT(first_text(), HasSubstr("running without a single-instance guard: no session bus and "
                                      "XDG_RUNTIME_DIR is not set"));
}

TEST_F(ProgramRun, SigtermQuitsWithZero) {
  start_first();
  first_.signal(SIGTERM);
  EXPECT_EQ(first_.wait(), 0);
  EXPECT_THAT(first_text(), HasSubstr("tessmar exiting with code 0"));
}

TEST_F(ProgramRun, AFatalSignalLeavesACrashRecordAndEndsTheProgramWithIt) {
  auto e = env(home_);
  testing::leave_fatal_signals_to_program(e);
  ASSERT_TRUE(first_.start({kProgramBinary}, e, first_out()).has_value());
  ASSERT_TRUE(wait_for_text(first_out(), kReadyLine)) << first_text();
  first_.signal(SIGSEGV);
  EXPECT_EQ(first_.wait(), 128 + SIGSEGV);
  const auto log = testing::TempDir::read(home_.data() / "com.tessmar.app/logs/panic.log");
  EXPECT_THAT(log, HasSubstr("\n=== PANIC at "));
  EXPECT_THAT(log, HasSubstr(" ===\nLocation: unknown\nMessage: SIGSEGV (invalid memory reference)\nBacktrace:\n 0# "));
}

TEST_F(ProgramRun, WithoutADisplayOneLineOnStandardErrorAndNothingStored) {
  ProgramHome home;
  auto e = home.env("", "");
  testing::Process p;
  ASSERT_TRUE(p.start({kProgramBinary}, e, home.dir / "out"));
  const auto code = p.wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_LT(*code, 128);  // an exit, not a signal
  EXPECT_FALSE(p.core_dumped());
  const auto out = testing::TempDir::read(home.dir / "out");
  EXPECT_THAT(out, HasSubstr("tessmar needs an X11 display"));
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_FALSE(std::filesystem::exists(home.data() / "com.tessmar.app/store.json"));
}

}  // namespace
}  // namespace tessmar::app
