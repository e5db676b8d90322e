// The program's start on a real X server with a window manager and a
// compositor: the platform start with the X11 desktop and its overlay driver,
// the GLib main loop on a thread of its own, looked at from a separate client
// connection.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "core/config/app_config.hpp"
#include "log/log.hpp"
#include "platform/glib_loop.hpp"
#include "platform/overlay/desktop_overlay_driver.hpp"
#include "platform/start/platform_start.hpp"
#include "platform/x11/desktop.hpp"
#include "platform/x11/overlay_window.hpp"
#include "support/fake_clock.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/recording_app.hpp"

namespace tessmar::platform::x11 {
namespace {

using namespace std::chrono_literals;

constexpr unsigned long kBrightColour = 0xFFFFFF;
constexpr unsigned long kDimColour = 0xC080FF;

class X11Start : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_stdout_enabled(false);
    std::string why;
    server_ = testing::shared_server(&why);
    if (server_ == nullptr) TESSMAR_PEER_MISSING() << "cannot run a private X server (" << why << ")";
    client_ = std::make_unique<testing::Client>(server_->display());
    ASSERT_NE(client_->display(), nullptr);
    dim_ = client_->make_window(window_description("Dimmed", 1002, 460, 200, kDimColour));
    bright_ = client_->make_window(window_description("Bright", 1001, 60, 60, kBrightColour));
    client_->activate(bright_);
  }

  void TearDown() override {
    // The run loops end first: the modifier-tap thread ends only with them.
    if (desktop_ != nullptr) desktop_->shutdown();
    bool ended = true;
    if (threads_) ended = threads_->stop(testing::kPatience);
    EXPECT_TRUE(ended) << "a platform thread did not end";
    loop_.quit();
    if (loop_thread_.joinable()) loop_thread_.join();
    // A thread that did not end may still use the desktop: leave it be.
    if (!ended) (void)desktop_.release();
    desktop_.reset();
    client_.reset();
  }

  static testing::Client::WindowDescription window_description(std::string klass, std::uint32_t pid, int x, int y,
                                                               unsigned long colour) {
    testing::Client::WindowDescription s;
    s.klass = std::move(klass);
    s.pid = pid;
    s.x = x;
    s.y = y;
    s.background = colour;
    return s;
  }

  // The program's start, on the main loop's thread, as the shell runs it.
  ::testing::AssertionResult start(core::config::AppConfig cfg, const core::clock::Clock* clock = nullptr) {
    loop_thread_ = std::thread([this] { loop_.run(); });
    std::promise<std::string> done;
    auto result = done.get_future();
    const bool posted = loop_.post([this, &done, clock, cfg = std::move(cfg)]() mutable {
      auto desktop = X11Desktop::create(loop_, server_->display());
      if (!desktop) {
        done.set_value("cannot create the X11 desktop: " + desktop.error());
        return;
      }
      desktop_ = std::move(*desktop);
      platform::start::StartOptions options;
      Desktop& d = *desktop_;
      options.make_driver = [&d] { return std::make_unique<platform::overlay::DesktopOverlayDriver>(d); };
      options.threads = threads_ = std::make_shared<platform::start::PlatformThreads>();
      options.clock = clock;
      auto started = platform::start::start(d, app_, std::move(cfg), std::move(options));
      if (!started) {
        done.set_value("start-up failed: " + started.error());
        return;
      }
      handle_.emplace(std::move(started->handle));
      done.set_value("");
    });
    if (!posted) return ::testing::AssertionFailure() << "the main loop does not take tasks";
    if (result.wait_for(testing::kPatience) != std::future_status::ready)
      return ::testing::AssertionFailure() << "the start did not end";
    const std::string error = result.get();
    if (!error.empty()) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
  }

  bool is_overlay(Window w) { return client_->is_program_overlay(w); }

  // The mapped overlay directly below the window's frame.
  std::optional<Window> overlay_below(Window w) {
    const auto stack = client_->stacking();
    auto it = std::find(stack.begin(), stack.end(), client_->frame_of(w));
    if (it == stack.end() || it == stack.begin()) return std::nullopt;
    const Window below = *(it - 1);
    if (!is_overlay(below) || !client_->viewable(below)) return std::nullopt;
    return below;
  }

  std::optional<std::uint32_t> opacity(Window w) { return client_->cardinal(w, "_NET_WM_WINDOW_OPACITY"); }

  // Whether one of the program's windows dims window w: an overlay that
  // shows above its frame, or a patch over its centre above it.
  bool covered_by_program(Window w) {
    const auto stack = client_->stacking();
    auto it = std::find(stack.begin(), stack.end(), client_->frame_of(w));
    if (it == stack.end()) return false;
    int cx = 0, cy = 0;
    Window child = None;
    XTranslateCoordinates(client_->display(), w, client_->root(), 100, 75, &cx, &cy, &child);
    for (++it; it != stack.end(); ++it) {
      const auto wm_class = client_->wm_class(*it);
      if (!wm_class || wm_class->second != "tessmar" || !client_->viewable(*it) || opacity(*it).value_or(1) == 0)
        continue;
      if (wm_class->first == "tessmar-overlay") return true;
      XWindowAttributes a{};
      XGetWindowAttributes(client_->display(), *it, &a);
      if (a.x <= cx && cx < a.x + a.width && a.y <= cy && cy < a.y + a.height) return true;
    }
    return false;
  }

  // Waits until window w shows bright or dimmed at 40 %, the program's
  // windows standing accordingly.
  bool shows(Window w, unsigned long colour, bool dimmed_out) {
    return testing::wait_until(
        client_->display(),
        [&] {
          if (dimmed_out) return covered_by_program(w) && near(centre_pixel(w), dimmed(colour, 0.4), 6);
          return !covered_by_program(w) && near(centre_pixel(w), colour, 2);
        },
        5s);
  }

  // Waits until the manager has raised window w above every other.
  bool raised(Window w) {
    return testing::wait_until(
        client_->display(),
        [&] {
          const auto stacking = client_->root_list("_NET_CLIENT_LIST_STACKING");
          return !stacking.empty() && stacking.back() == w;
        },
        5s);
  }

  // The screen's colour at the centre of a 200 × 150 client window, as the
  // compositing manager painted it.
  std::uint32_t centre_pixel(Window w) {
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(client_->display(), w, client_->root(), 100, 75, &x, &y, &child);
    XImage* image = XGetImage(client_->display(), client_->root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const auto p = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }

  static bool near(std::uint32_t p, std::uint32_t expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((p >> shift) & 0xFF);
      const int b = static_cast<int>((expected >> shift) & 0xFF);
      if (std::abs(a - b) > tolerance) return false;
    }
    return true;
  }

  // The colour scaled by 1 - alpha, as an overlay tinted black at `alpha` shows it.
  static std::uint32_t dimmed(unsigned long colour, double alpha) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
      const double c = static_cast<double>((colour >> shift) & 0xFF) * (1.0 - alpha);
      out |= static_cast<std::uint32_t>(std::lround(c)) << shift;
    }
    return out;
  }

  testing::XServer* server_ = nullptr;
  std::unique_ptr<testing::Client> client_;
  Window bright_ = None;
  Window dim_ = None;
  GLibLoop loop_{GLibLoop::ContextKind::Own};
  std::thread loop_thread_;
  tessmar::testing::RecordingApp app_;
  std::unique_ptr<X11Desktop> desktop_;
  std::shared_ptr<platform::start::PlatformThreads> threads_;
  std::optional<engine_channel::EngineHandle> handle_;
};

// A profile stored at 70: the first frame shows 70, as the published state
// says, before anything changes the intensity.
TEST_F(X11Start, OverlaysShowTheStoredIntensityFromTheFirstFrame) {
  auto cfg = core::config::AppConfig::defaults();
  cfg.profiles.front().intensity = 70;
  ASSERT_TRUE(start(std::move(cfg)));
  EXPECT_EQ(handle_->state().intensity, 70);

  const std::uint32_t want = opacity_property_value(0.7);
  std::optional<Window> overlay;
  const bool settled = testing::wait_until(client_->display(), [&] {
    overlay = overlay_below(bright_);
    return overlay && opacity(*overlay) == want;
  });
  ASSERT_TRUE(settled) << "no overlay below the active window at opacity 0.7"
                       << (overlay ? " (it shows " + std::to_string(opacity(*overlay).value_or(0)) + ")" : "");

  const bool painted = testing::wait_until(client_->display(), [&] {
    return near(centre_pixel(dim_), dimmed(kDimColour, 0.7), 6) && near(centre_pixel(bright_), kBrightColour, 2);
  });
  EXPECT_TRUE(painted) << std::hex << "dimmed window " << centre_pixel(dim_) << " (expected " << dimmed(kDimColour, 0.7)
                       << "), bright window " << centre_pixel(bright_);
}

// A forced break dims every display, and a window activated during it is
// raised by the manager over the overlays: each stays dimmed, without a
// focus event doing anything. After the break the window that has the
// focus is bright.
TEST_F(X11Start, AForcedBreakCannotBeEscapedByActivatingAWindow) {
  constexpr unsigned long kThirdColour = 0xFFC040;
  const Window third = client_->make_window(window_description("Third", 1003, 860, 340, kThirdColour));
  client_->activate(bright_);
  auto cfg = core::config::AppConfig::defaults();
  core::config::AutomationTrigger trigger;
  trigger.id = "break";
  trigger.name = "Break";
  trigger.trigger.value = core::config::TriggerSource::Interval{1};
  trigger.action.value = core::config::TriggerAction::ForceBreak{5};
  cfg.triggers = {trigger};
  tessmar::testing::FakeClock clock;
  ASSERT_TRUE(start(std::move(cfg), &clock));
  ASSERT_TRUE(shows(bright_, kBrightColour, false)) << std::hex << centre_pixel(bright_);

  clock.advance(std::chrono::minutes(2));
  handle_->send(commands::UserCmd::tick());
  ASSERT_TRUE(shows(bright_, kBrightColour, true)) << "the break dims every window";
  for (auto [w, colour] : std::vector<std::pair<Window, unsigned long>>{{dim_, kDimColour},
                                                                        {bright_, kBrightColour},
                                                                        {third, kThirdColour}}) {
    client_->activate(w);
    ASSERT_TRUE(raised(w));
    EXPECT_TRUE(shows(w, colour, true)) << "activated during the break: " << std::hex << centre_pixel(w);
  }
  EXPECT_TRUE(handle_->state().force_break);

  // The window focused last, not the one bright before the break.
  handle_->send(commands::UserCmd::end_force_break());
  EXPECT_TRUE(shows(third, kThirdColour, false))
      << "the focused window after the break: " << std::hex << centre_pixel(third);
  EXPECT_TRUE(shows(dim_, kDimColour, true));
  EXPECT_TRUE(shows(bright_, kBrightColour, true));
}

// During a forced break a dock, a notification and a menu that come after
// the overlays stand in front of them, bright, while every application
// window stays dimmed, also one too large for patches that the manager
// raises over the notification (it keeps notifications among the
// application windows: the notification is raised in front again).
TEST_F(X11Start, DuringAForcedBreakPanelsNotificationsAndMenusMappedLaterStayBright) {
  Display* d = client_->display();
  auto large_description = window_description("Large", 1003, 20, 140, 0xFFC040);
  large_description.width = 960;
  large_description.height = 580;
  const Window large = client_->make_window(large_description);
  client_->activate(bright_);
  auto cfg = core::config::AppConfig::defaults();
  core::config::AutomationTrigger trigger;
  trigger.id = "break";
  trigger.name = "Break";
  trigger.trigger.value = core::config::TriggerSource::Interval{1};
  trigger.action.value = core::config::TriggerAction::ForceBreak{5};
  cfg.triggers = {trigger};
  tessmar::testing::FakeClock clock;
  ASSERT_TRUE(start(std::move(cfg), &clock));
  clock.advance(std::chrono::minutes(2));
  handle_->send(commands::UserCmd::tick());
  ASSERT_TRUE(shows(bright_, kBrightColour, true)) << "the break dims every window";

  auto dock_description = window_description("Panel", 1004, 0, 770, 0x40C040);
  dock_description.width = 1280;
  dock_description.height = 30;
  dock_description.type = "_NET_WM_WINDOW_TYPE_DOCK";
  const Window dock = client_->make_window(dock_description);
  auto note_description = window_description("Note", 1005, 1000, 40, 0x40FFC0);
  note_description.width = 260;
  note_description.height = 80;
  note_description.type = "_NET_WM_WINDOW_TYPE_NOTIFICATION";
  const Window note = client_->make_window(note_description);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0x40C0FF;
  const Window menu = XCreateWindow(d, client_->root(), 600, 300, 120, 200, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  const unsigned long menu_type = client_->atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  XChangeProperty(d, menu, client_->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&menu_type), 1);
  XMapRaised(d, menu);
  XSync(d, False);

  // Whether the top-level window stands above every overlay that shows.
  auto above_the_overlays = [&](Window top_level) {
    const auto stack = client_->stacking();
    auto self = std::find(stack.begin(), stack.end(), top_level);
    if (self == stack.end()) return false;
    return std::none_of(self + 1, stack.end(),
                        [&](Window w) { return is_overlay(w) && client_->viewable(w) && opacity(w).value_or(0) != 0; });
  };
  auto screen_pixel = [&](int x, int y) {
    XImage* image = XGetImage(d, client_->root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::uint32_t{0};
    const auto p = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  };
  struct Front {
    const char* what;
    Window top_level;
    int x;
    int y;
    std::uint32_t colour;
  };
  const std::vector<Front> fronts{{"panel", client_->frame_of(dock), 1200, 785, 0x40C040},
                                  {"notification", client_->frame_of(note), 1130, 90, 0x40FFC0},
                                  {"menu", menu, 660, 400, 0x40C0FF}};
  auto fronts_bright = [&]() -> ::testing::AssertionResult {
    const bool bright = testing::wait_until(d, [&] {
      return std::all_of(fronts.begin(), fronts.end(), [&](const Front& f) {
        return above_the_overlays(f.top_level) && near(screen_pixel(f.x, f.y), f.colour, 2);
      });
    });
    if (bright) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (const Front& f : fronts) {
      failure << f.what << (above_the_overlays(f.top_level) ? " above" : " BELOW") << " the overlays, "
              << fmt::format("{:06x} (expected {:06x}); ", screen_pixel(f.x, f.y), f.colour);
    }
    return failure;
  };
  EXPECT_TRUE(fronts_bright()) << "mapped during the break";
  for (Window w : {dim_, large}) {
    client_->activate(w);
    // Raised above every other application window.
    ASSERT_TRUE(testing::wait_until(d, [&] {
      const auto stacking = client_->root_list("_NET_CLIENT_LIST_STACKING");
      auto at = std::find(stacking.begin(), stacking.end(), w);
      return at != stacking.end() &&
             std::all_of(at + 1, stacking.end(), [&](Window above) { return above == dock || above == note; });
    }));
    EXPECT_TRUE(testing::wait_until(d, [&] { return near(screen_pixel(400, 650), dimmed(0xFFC040, 0.4), 6); }))
        << "the large window: " << std::hex << screen_pixel(400, 650);
    EXPECT_TRUE(fronts_bright()) << "after " << client_->wm_class(w)->second << " was raised";
    if (w == dim_) {
      EXPECT_TRUE(shows(dim_, kDimColour, true)) << std::hex << centre_pixel(dim_);
    }
  }
  EXPECT_TRUE(handle_->state().force_break);
  XDestroyWindow(d, menu);
  for (Window w : {note, dock, large}) client_->destroy_window(w);
}

// The program's own window (the settings window) in front with the focus,
// with nothing else to stay bright, stays readable: on a first start (no
// window focused before), and in front again after another window had the
// focus, with the settings' no-focus strategy.
class X11StartOwnWindow : public X11Start, public ::testing::WithParamInterface<core::config::NoFocusStrategy> {};

TEST_P(X11StartOwnWindow, TheProgramsOwnWindowInFrontIsNotDimmed) {
  constexpr unsigned long kOwnColour = 0x40C0FF;
  const Window own =
      client_->make_window(window_description("Tessmar", static_cast<std::uint32_t>(::getpid()), 300, 300, kOwnColour));
  client_->activate(own);
  auto cfg = core::config::AppConfig::defaults();
  cfg.general.no_focus_strategy = GetParam();
  ASSERT_TRUE(start(std::move(cfg)));
  EXPECT_TRUE(shows(own, kOwnColour, false)) << "first start: " << std::hex << centre_pixel(own);
  EXPECT_TRUE(shows(dim_, kDimColour, true));
  EXPECT_TRUE(shows(bright_, kBrightColour, true));

  client_->activate(bright_);
  EXPECT_TRUE(shows(bright_, kBrightColour, false));
  EXPECT_TRUE(shows(own, kOwnColour, true));
  client_->activate(own);
  EXPECT_TRUE(shows(own, kOwnColour, false)) << "in front again: " << std::hex << centre_pixel(own);
  client_->destroy_window(own);
}

INSTANTIATE_TEST_SUITE_P(Strategies, X11StartOwnWindow,
                         ::testing::Values(core::config::NoFocusStrategy::KeepLastWindow,
                                           core::config::NoFocusStrategy::DimAll),
                         [](const auto& info) { return std::string(core::config::text_form(info.param)); });

}  // namespace
}  // namespace tessmar::platform::x11
