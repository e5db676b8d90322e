// The settings window of the real program on a private X server with its
// window manager and compositing manager: the page in the web view adds an
// exempt rule for a running application, with the mouse and the keyboard as
// a user adds one, the engine stores it, and from then on the application's
// window stays bright while another application is in front. An application
// whose windows set no icon is listed with the icon its desktop entry names.
// Each time the user opens the window (the launch, the tray's "Settings…",
// the shortcut), it takes the focus from the window they worked in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "infra/icon_cache/icon_cache.hpp"
#include "platform/x11/argb_image.hpp"
#include "platform/x11/icon_file.hpp"
#include "platform/x11/running_applications.hpp"
#include "support/app/program_fixture.hpp"
#include "support/bus.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/app_entry_files.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/process.hpp"
#include "support/tray/gtk/fake_panel.hpp"

namespace tessmar::windows {
namespace {

using namespace std::chrono_literals;
using platform::x11::testing::Client;
using testing::kProgramBinary;
using testing::kReadyLine;
using testing::ProgramHome;
using testing::wait_for_text;

constexpr const char* kXdotool = "/usr/bin/xdotool";
// Window "main" is titled "tessmar" until the page names it.
constexpr std::string_view kWindowTitles[] = {"tessmar", "tessmar Settings"};
constexpr const char* kEditor = "Tessedit";

// Where the page puts its controls in the 680 × 580 window: the sidebar's
// "Exceptions" and "Appearance" items, the Rules page's "Add application"
// button, and on the Appearance page (its body scrolls, with the page's
// 8-pixel scroll bar at the right) the fade switch and the intensity slider
// (its rail from x 317 to 567 for 0 to 100 %).
constexpr int kRulesItemX = 80;
constexpr int kRulesItemY = 430;
constexpr int kAddButtonX = 570;
constexpr int kAddButtonY = 130;
// What the page shows is told by its longest row of blue pixels: nothing
// before it is drawn; the first page's switches (dimming is on), about 30
// pixels wide; the Rules page's "Add application" buttons, filled blue, 155
// wide; a focused text field is framed in blue, and the picker's, with its
// blue "Add" button beside it, makes a row of over 380.
constexpr int kPageDrawnRun = 20;
constexpr int kRulesPageRun = 120;
constexpr int kFocusedFieldRun = 300;
constexpr int kAppearanceItemX = 80;
constexpr int kAppearanceItemY = 227;
constexpr int kFadeSwitchX = 602;
constexpr int kFadeSwitchY = 310;
constexpr int kSliderY = 199;
constexpr int slider_x(int percent) { return 317 + percent * 5 / 2; }
// Toasts stand at the bottom, centred: this band of the window holds them.
constexpr int kToastBandX = 240;
constexpr int kToastBandY = 490;
constexpr int kToastBandWidth = 200;
constexpr int kToastBandHeight = 80;

std::optional<std::string> window_title(Display* d, Window w) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) == 0 || name == nullptr) return std::nullopt;
  std::string text(name);
  XFree(name);
  return text;
}

// Pixels of the success toast's green check mark (a green well above its red
// and blue, dimmed or not).
std::size_t green_pixels(const std::vector<std::uint32_t>& pixels) {
  return static_cast<std::size_t>(std::ranges::count_if(pixels, [](std::uint32_t p) {
    const int r = static_cast<int>((p >> 16) & 0xFF);
    const int g = static_cast<int>((p >> 8) & 0xFF);
    const int b = static_cast<int>(p & 0xFF);
    return g > r + 40 && g > b + 30;
  }));
}

// Whether a pixel has the page's accent colour (switches, the slider,
// primary buttons, a focused field's frame; dimmed or not).
bool is_blue(unsigned long p) {
  const int r = static_cast<int>((p >> 16) & 0xFF);
  const int g = static_cast<int>((p >> 8) & 0xFF);
  const int b = static_cast<int>(p & 0xFF);
  return b > r + 60 && b > g + 20;
}

std::size_t blue_pixels(const std::vector<std::uint32_t>& pixels) {
  return static_cast<std::size_t>(std::ranges::count_if(pixels, is_blue));
}

// The active profile in the store (null when there is none yet).
nlohmann::json stored_profile(const std::filesystem::path& store) {
  auto json = nlohmann::json::parse(testing::TempDir::read(store), nullptr, false);
  if (!json.is_object() || !json["config"].is_object()) return nullptr;
  const auto& config = json["config"];
  for (const auto& p : config.value("profiles", nlohmann::json::array()))
    if (p.value("id", "") == config.value("active_profile_id", "")) return p;
  return nullptr;
}

// The intensity of the active profile in the store, or -1.
int stored_intensity(const std::filesystem::path& store) {
  const auto profile = stored_profile(store);
  return profile.is_object() ? profile.value("intensity", -1) : -1;
}

class SettingsWindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = platform::x11::testing::shared_server(&why);
    if (server_ == nullptr) TESSMAR_PEER_MISSING() << "cannot run a private X server (" << why << ")";
    if (::access(kXdotool, X_OK) != 0) TESSMAR_PEER_MISSING() << "xdotool is not installed";
    client_ = std::make_unique<Client>(server_->display());
    ASSERT_NE(client_->display(), nullptr);
  }

  void TearDown() override {
    if (server_ == nullptr) return;
    program_.signal(SIGTERM);
    program_.wait();
  }

  std::filesystem::path out() const { return home_.dir / "program.out"; }
  std::string out_text() const { return testing::TempDir::read(out()); }

  // The program's settings window once the page has shown it and drawn its
  // first page (a click before would be lost).
  std::optional<Window> settings_window() {
    std::optional<Window> found;
    platform::x11::testing::wait_until(client_->display(), [&] {
      for (Window w : client_->root_list("_NET_CLIENT_LIST"))
        if (auto title = window_title(client_->display(), w);
            title && std::ranges::find(kWindowTitles, *title) != std::end(kWindowTitles) && client_->viewable(w))
          found = w;
      return found.has_value();
    });
    if (found && !shows_blue_run(*found, kPageDrawnRun)) return std::nullopt;
    return found;
  }

  // The titles of the managed windows, for a failure's message.
  std::string shown_titles() const {
    std::string text = "managed windows:";
    for (Window w : client_->root_list("_NET_CLIENT_LIST"))
      text += " [" + window_title(client_->display(), w).value_or("?") + (client_->viewable(w) ? "" : " hidden") + "]";
    return text + "\n";
  }

  // The pixels shown on the screen in a rectangle of window `w` (0xRRGGBB
  // each, row by row): what the user sees there, after compositing.
  std::vector<std::uint32_t> shown_pixels(Window w, int x, int y, int width, int height) {
    Display* d = client_->display();
    int root_x = 0;
    int root_y = 0;
    Window child = None;
    XTranslateCoordinates(d, w, client_->root(), x, y, &root_x, &root_y, &child);
    std::vector<std::uint32_t> out;
    XImage* image = XGetImage(d, client_->root(), root_x, root_y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        out.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }

  // Waits until the accent colour shows around (x, y) of window `w`: the
  // page has drawn the control there.
  bool control_shown(Window w, int x, int y) {
    return platform::x11::testing::wait_until(
        client_->display(), [&] { return blue_pixels(shown_pixels(w, x - 12, y - 6, 24, 12)) >= 5; },
        testing::kPatience);
  }

  // Runs xdotool with these words on the test's display; whether it succeeded.
  bool xdotool(std::vector<std::string> words) {
    words.insert(words.begin(), kXdotool);
    testing::Process run;
    if (!run.start(words, {{"DISPLAY", server_->display()}}, home_.dir / "xdotool.out")) return false;
    return run.wait() == 0;
  }

  // Waits until the window manager names `w` the active window.
  bool becomes_active(Window w) {
    return platform::x11::testing::wait_until(
        client_->display(), [&] { return client_->active() == w; }, testing::kPatience);
  }

  bool click(Window w, int x, int y) {
    return xdotool({"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y), "click", "1"});
  }

  // The longest run of blue pixels in one row of the window's own contents.
  int longest_blue_run(Window w) const {
    Display* d = client_->display();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, w, &attributes) == 0 || attributes.map_state != IsViewable) return 0;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    int longest = 0;
    for (int y = 0; y < attributes.height; ++y) {
      int run = 0;
      for (int x = 0; x < attributes.width; ++x) {
        run = is_blue(XGetPixel(image, x, y)) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    XDestroyImage(image);
    return longest;
  }

  // Waits until the window shows a row of at least `run` blue pixels.
  bool shows_blue_run(Window w, int run) const {
    return platform::x11::testing::wait_until(client_->display(), [&] { return longest_blue_run(w) >= run; });
  }

  // Whether a line of the output written after `offset` holds both texts,
  // the second after the first; waits for it.
  bool output_after(std::size_t offset, const std::string& first, const std::string& then) const {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    for (;;) {
      const std::string text = out_text();
      std::size_t at = offset;
      while (offset <= text.size() && (at = text.find(first, at)) != std::string::npos) {
        const std::size_t line_end = text.find('\n', at);
        if (text.substr(at, line_end == std::string::npos ? std::string::npos : line_end - at).find(then) !=
            std::string::npos)
          return true;
        at += first.size();
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
  }

  platform::x11::testing::XServer* server_ = nullptr;
  std::unique_ptr<Client> client_;
  ProgramHome home_;
  testing::Process program_;
};

TEST_F(SettingsWindowRun, AToastIsSeenAtTheBottomOfTheWindow) {
  ASSERT_TRUE(program_.start({kProgramBinary}, home_.env(server_->display(), ""), out()));
  ASSERT_TRUE(wait_for_text(out(), kReadyLine)) << out_text();
  const auto window = settings_window();
  ASSERT_TRUE(window) << shown_titles() << out_text();
  client_->activate(*window);
  ASSERT_TRUE(click(*window, kAppearanceItemX, kAppearanceItemY));
  ASSERT_TRUE(control_shown(*window, kFadeSwitchX, kFadeSwitchY)) << out_text();
  const auto store = home_.data() / "com.tessmar.app/store.json";
  // The band where toasts show holds no green before the edit.
  ASSERT_EQ(green_pixels(shown_pixels(*window, kToastBandX, kToastBandY, kToastBandWidth, kToastBandHeight)), 0U);

  // Switching the fade off saves the profile, and the page says "Saved".
  ASSERT_TRUE(click(*window, kFadeSwitchX, kFadeSwitchY));
  ASSERT_TRUE(platform::x11::testing::wait_until(
      client_->display(),
      [&] {
        const auto profile = stored_profile(store);
        return profile.is_object() && profile["animation"].value("enabled", true) == false;
      },
      testing::kPatience))
      << testing::TempDir::read(store) << out_text();
  std::size_t seen = 0;
  EXPECT_TRUE(platform::x11::testing::wait_until(
      client_->display(),
      [&] {
        seen = green_pixels(shown_pixels(*window, kToastBandX, kToastBandY, kToastBandWidth, kToastBandHeight));
        return seen >= 20;
      },
      testing::kPatience))
      << "the toast's check mark did not show (" << seen << " green pixels)";
}

TEST_F(SettingsWindowRun, TheIntensityLetGoOfIsTheOneKept) {
  ASSERT_TRUE(program_.start({kProgramBinary}, home_.env(server_->display(), ""), out()));
  ASSERT_TRUE(wait_for_text(out(), kReadyLine)) << out_text();
  const auto window = settings_window();
  ASSERT_TRUE(window) << shown_titles() << out_text();
  client_->activate(*window);
  ASSERT_TRUE(click(*window, kAppearanceItemX, kAppearanceItemY));
  ASSERT_TRUE(control_shown(*window, slider_x(40), kSliderY)) << out_text();
  const auto store = home_.data() / "com.tessmar.app/store.json";

  // From 40 to 90 % in quick steps; the last one comes 5 ms after a step the
  // page sent live (80 ms after the one before), and the user holds still
  // before letting go, while the engine answers the live values.
  const std::string id = std::to_string(*window);
  std::vector<std::string> drag{"mousemove", "--window", id, std::to_string(slider_x(40)), std::to_string(kSliderY),
                                "mousedown", "1"};
  for (int percent : {50, 60, 70, 80}) {
    for (const std::string word : {"mousemove", "--window", id.c_str()}) drag.push_back(word);
    drag.push_back(std::to_string(slider_x(percent)));
    drag.push_back(std::to_string(kSliderY));
    drag.insert(drag.end(), {"sleep", "0.1"});
  }
  drag.insert(drag.end(), {"mousemove", "--window", id, std::to_string(slider_x(85)), std::to_string(kSliderY), "sleep",
                           "0.005", "mousemove", "--window", id, std::to_string(slider_x(90)), std::to_string(kSliderY),
                           "sleep", "0.4", "mouseup", "1"});
  ASSERT_TRUE(xdotool(drag));
  int stored = -1;
  EXPECT_TRUE(platform::x11::testing::wait_until(
      client_->display(),
      [&] {
        stored = stored_intensity(store);
        return stored == 90;
      },
      testing::kPatience))
      << "stored " << stored << "\n"
      << out_text();
}

TEST_F(SettingsWindowRun, AnExemptApplicationAddedOnTheRulesPageStaysBright) {
  Client::WindowDescription editor_window;
  editor_window.klass = kEditor;
  editor_window.x = 700;
  editor_window.y = 80;
  editor_window.width = 400;
  editor_window.height = 300;
  const Window editor = client_->make_window(editor_window);
  ASSERT_TRUE(program_.start({kProgramBinary}, home_.env(server_->display(), ""), out()));
  ASSERT_TRUE(wait_for_text(out(), kReadyLine)) << out_text();

  client_->activate(editor);

  // The page shows its window at start; on it the rule is added as a user adds
  // one: the Exceptions item, "Add application", the typed name and Enter.
  const auto window = settings_window();
  ASSERT_TRUE(window) << shown_titles() << out_text();
  const auto store = home_.data() / "com.tessmar.app/store.json";
  client_->activate(*window);
  ASSERT_TRUE(click(*window, kRulesItemX, kRulesItemY));
  ASSERT_TRUE(shows_blue_run(*window, kRulesPageRun))
      << "the Rules page did not show (longest blue run " << longest_blue_run(*window) << ")";
  ASSERT_TRUE(click(*window, kAddButtonX, kAddButtonY));
  // The picker focuses its name field once it has opened.
  ASSERT_TRUE(shows_blue_run(*window, kFocusedFieldRun))
      << "the picker's name field did not take the focus (longest blue run " << longest_blue_run(*window) << ")";
  ASSERT_TRUE(xdotool({"type", "--delay", "30", kEditor}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(wait_for_text(store, kEditor)) << testing::TempDir::read(store) << out_text();
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  EXPECT_TRUE(wait_for_text(store, "DimExempt")) << testing::TempDir::read(store);

  // Back in the editor, the engine follows it again (our own window was in
  // front): its window is the bright one.
  const std::size_t mark = out_text().size();
  client_->activate(editor);
  const std::string editor_id = std::to_string(editor);
  EXPECT_TRUE(output_after(mark, "focus: \"" + std::string(kEditor) + "\" pid=", "-> target wid=" + editor_id))
      << out_text();

  // Another application in front: the exempt editor stays bright, the
  // overlays sit below it and its frame is one of the bright rectangles.
  Client::WindowDescription other_window;
  other_window.klass = "Othertool";
  other_window.pid = 4000000;  // an application of its own
  other_window.x = 100;
  other_window.y = 400;
  // The manager focuses a new window as it maps it: the mark comes first.
  const std::size_t before_other = out_text().size();
  const Window other = client_->make_window(other_window);
  client_->activate(other);
  ASSERT_EQ(client_->active(), other);
  EXPECT_TRUE(output_after(before_other, "focus: \"Othertool\" pid=4000000 wid=" + std::to_string(other),
                           "-> target wid=" + editor_id + " rects=2 "))
      << out_text();
}

// The window comes to the front with the focus each time the user opens it
// while another application's window has the focus: at the first launch (the
// page opens it), from the tray's "Settings…" and with the shortcut
// "Command+," (Super+comma on X11), after it was closed, left behind that
// window or left on another workspace (it comes to the one shown).
TEST_F(SettingsWindowRun, TheWindowTheUserOpensTakesTheFocus) {
  auto bus = testing::SessionBus::start();
  if (!bus) TESSMAR_PEER_MISSING() << bus.error();
  auto watcher = tray::gtk::testing::Watcher::start((*bus)->address());
  ASSERT_TRUE(watcher) << watcher.error();
  auto panel = tray::gtk::testing::PanelClient::connect((*bus)->address(), nullptr);
  ASSERT_TRUE(panel) << panel.error();
  Client::WindowDescription editor_window;
  editor_window.klass = kEditor;
  editor_window.pid = 4000004;
  editor_window.x = 700;
  editor_window.y = 80;
  editor_window.width = 400;
  editor_window.height = 300;
  const Window editor = client_->make_window(editor_window);
  client_->activate(editor);
  ASSERT_EQ(client_->active(), editor);

  ASSERT_TRUE(program_.start({kProgramBinary}, home_.env(server_->display(), (*bus)->address()), out()));
  ASSERT_TRUE(wait_for_text(out(), kReadyLine)) << out_text();
  const auto window = settings_window();
  ASSERT_TRUE(window) << shown_titles() << out_text();
  EXPECT_TRUE(becomes_active(*window)) << "at the first launch the editor kept the focus\n" << out_text();

  auto item = (*watcher)->wait_for_item(0, testing::kPatience);
  ASSERT_TRUE(item) << "the tray never registered\n" << out_text();
  const auto menu_path = (*panel)->string_property(item->bus_name, item->path, "Menu");
  ASSERT_FALSE(menu_path.empty());
  auto layout = (*panel)->layout(item->bus_name, menu_path);
  ASSERT_TRUE(layout) << layout.error();
  const auto* settings = layout->find("Settings\u2026");
  ASSERT_NE(settings, nullptr);
  const std::int32_t settings_id = settings->id;

  const auto close = [&] {
    client_->close(*window);
    ASSERT_TRUE(platform::x11::testing::wait_until(client_->display(), [&] { return !client_->viewable(*window); }));
  };
  const auto to_another_workspace = [&] {
    client_->move_to_desktop(*window, 1);
    ASSERT_TRUE(platform::x11::testing::wait_until(client_->display(), [&] {
      return client_->desktop_of(*window) == 1U && !client_->viewable(*window);
    }));
  };
  const auto behind = [] {};
  const auto from_tray = [&] { return (*panel)->click(item->bus_name, menu_path, settings_id).has_value(); };
  const auto with_shortcut = [&] { return xdotool({"key", "super+comma"}); };
  struct Road {
    const char* name;
    std::function<void()> leave;
    std::function<bool()> open;
  };
  const Road roads[] = {
      {"closed, then the tray", close, from_tray},
      {"closed, then the shortcut", close, with_shortcut},
      {"behind the editor, then the tray", behind, from_tray},
      {"behind the editor, then the shortcut", behind, with_shortcut},
      {"on another workspace, then the tray", to_another_workspace, from_tray},
      {"on another workspace, then the shortcut", to_another_workspace, with_shortcut},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_NO_FATAL_FAILURE(road.leave());
    client_->activate(editor);
    ASSERT_EQ(client_->active(), editor);
    ASSERT_TRUE(road.open());
    EXPECT_TRUE(becomes_active(*window)) << shown_titles() << out_text();
    EXPECT_TRUE(client_->viewable(*window));
    EXPECT_EQ(client_->desktop_of(*window), client_->current_desktop());
  }
  EXPECT_EQ(client_->current_desktop(), 0U) << "the workspace shown changed";
}

// A running application whose windows set no icon of their own (the window
// manager gives them its placeholder) is listed in the picker with the icon
// its desktop entry names, found by the window's class in a data folder of
// the test's own, and the icon is kept in the icon cache; the program's own
// windows are not listed, so nothing is asked for them.
TEST_F(SettingsWindowRun, AnApplicationWithoutAWindowIconIsListedWithItsDesktopEntrysIcon) {
  const auto share = home_.dir / "share";
  platform::x11::testing::write_app_entry(share, "tessprobe.desktop", "tessprobe-icon");
  platform::x11::testing::write_theme_icon(share, "tessprobe-icon", 48, 0xFF20A040);
  Client::WindowDescription probe;
  probe.klass = "Tessprobe";
  probe.pid = 4000002;
  probe.x = 700;
  probe.y = 80;
  client_->make_window(probe);
  auto env = home_.env(server_->display(), "");
  env["XDG_DATA_DIRS"] = share.string() + ":/usr/local/share:/usr/share";
  ASSERT_TRUE(program_.start({kProgramBinary}, env, out()));
  ASSERT_TRUE(wait_for_text(out(), kReadyLine)) << out_text();
  const auto window = settings_window();
  ASSERT_TRUE(window) << shown_titles() << out_text();
  client_->activate(*window);
  ASSERT_TRUE(click(*window, kRulesItemX, kRulesItemY));
  ASSERT_TRUE(control_shown(*window, kAddButtonX, kAddButtonY)) << out_text();
  ASSERT_TRUE(click(*window, kAddButtonX, kAddButtonY));

  const auto app_data = home_.data() / "com.tessmar.app";
  const auto cached = infra::icon_cache::path_for(app_data, "Tessprobe");
  std::optional<platform::Image> icon;
  ASSERT_TRUE(platform::x11::testing::wait_until(
      client_->display(),
      [&] {
        icon = platform::x11::load_icon_file(cached, platform::x11::kDesktopIconSide);
        return icon.has_value();
      },
      testing::kPatience))
      << out_text();
  const auto& pixels = *dynamic_cast<const platform::x11::ArgbImage*>(icon->handle());
  EXPECT_EQ(pixels.width, platform::x11::kDesktopIconSide);
  EXPECT_EQ(pixels.pixels[pixels.pixels.size() / 2 + pixels.width / 2], 0xFF20A040u);
  // The icons of one listing are stored in one go, in the list's order, where
  // the program's window ("Tessmar") would have come before the probe.
  EXPECT_FALSE(std::filesystem::exists(infra::icon_cache::path_for(app_data, "Tessmar")));
}

}  // namespace
}  // namespace tessmar::windows
