#pragma once
// The scene of the X11 benchmarks: a private X server (Xvfb with openbox and
// picom) at 1920 × 1080 per display, application windows of a client
// process of our own, and either the program's platform started in this
// process (its GLib main loop on a thread of its own, "bench-main") or
// picom dimming the inactive windows itself (--inactive-dim 0.4, the
// program's default 40 %). The switches, the screen checks and the
// measurements of one focus change live here; x11_bench.cpp runs them.

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "core/config/app_config.hpp"
#include "platform/glib_loop.hpp"
#include "platform/overlay/desktop_overlay_driver.hpp"
#include "platform/start/platform_start.hpp"
#include "platform/x11/desktop.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/recording_app.hpp"

namespace tessmar::platform::x11::bench {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline constexpr int kDisplayWidth = 1920;
inline constexpr int kDisplayHeight = 1080;
inline constexpr int kWindowWidth = 300;
inline constexpr int kWindowHeight = 200;
inline constexpr std::uint32_t kWindowColour = 0xC8C8C8;
inline constexpr double kDimmedShare = 0.85;  // a channel below this share of its bright value is dimmed
inline constexpr std::uint32_t kFirstPid = 3001;
inline constexpr auto kPollInterval = 250us;
inline constexpr auto kActivationWait = 1000ms;
inline constexpr auto kSwitchWait = 2000ms;
inline constexpr auto kSteadyFor = 60ms;
inline constexpr char kMainThreadName[] = "bench-main";

inline double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The one-minute load average, for the lines that print times.
inline double load_average() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

// The nearest-rank percentile of sorted values.
inline double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

struct SceneConfig {
  int windows = 20;
  int displays = 1;
  std::string name() const {
    return fmt::format("{} windows, {} display{}", windows, displays, displays == 1 ? "" : "s");
  }
};

class Scene {
 public:
  // With `program`, the program dims (picom plain); without, picom dims the
  // inactive windows itself.
  static Result<std::unique_ptr<Scene>> start(const SceneConfig& config, bool program) {
    std::unique_ptr<Scene> scene(new Scene);
    scene->config_ = config;
    scene->program_ = program;
    testing::XServer::Options options{.width = kDisplayWidth * config.displays, .height = kDisplayHeight};
    if (!program) options.compositor_args = {"--inactive-dim", "0.4"};
    if (config.displays > 1) {
      for (int d = 0; d < config.displays; ++d) options.monitors.push_back({d * kDisplayWidth, 0, kDisplayWidth, kDisplayHeight});
    }
    auto server = testing::XServer::start(options);
    if (!server) return fail("cannot run a private X server (" + server.error() + ")");
    scene->server_ = std::move(*server);
    scene->client_ = std::make_unique<testing::Client>(scene->server_->display());
    if (scene->client_->display() == nullptr) return fail("cannot connect to " + scene->server_->display());
    scene->make_windows();
    scene->client_->activate(scene->windows_[0]);
    if (!program) return scene;
    if (auto started = scene->start_platform(); !started) return fail(started.error());
    if (!scene->wait_in_place(0, Clock::now() + 5s)) return fail("the dimming never settled around the active window");
    // The dimming fades in when the program starts; a focus change during
    // the fade restacks the overlay (patches stand in for a steady overlay
    // only) and shows it part dark: the switches measured start after it.
    if (!scene->wait_steady(Clock::now() + 5s)) return fail("the overlays' fade-in never ended");
    return scene;
  }

  ~Scene() {
    bool ended = true;
    if (threads_) ended = threads_->stop(2s);
    if (desktop_ != nullptr) desktop_->shutdown();
    loop_.quit();
    if (loop_thread_.joinable()) loop_thread_.join();
    // A thread that did not end may still use the desktop: leave it be.
    if (!ended) (void)desktop_.release();
    desktop_.reset();
    client_.reset();
    server_.reset();
  }

  const SceneConfig& config() const { return config_; }
  bool program() const { return program_; }
  const std::string& display_name() const { return server_->display(); }
  const testing::XServer& server() const { return *server_; }
  testing::Client& client() { return *client_; }
  std::size_t window_count() const { return windows_.size(); }
  Window window(std::size_t i) const { return windows_[i]; }
  std::size_t active_index() const { return active_; }
  void set_active(std::size_t i) { active_ = i; }

  // The next window to activate: the next of a fixed pseudo-random walk
  // whose window does not cover the sample point of the active one (so that
  // the window left shows on screen when it goes dark).
  std::size_t next_target() {
    const std::size_t left = active_;
    for (;;) {
      walk_ = walk_ * 1103515245u + 12345u;
      const std::size_t candidate = (walk_ >> 8) % windows_.size();
      if (candidate == left) continue;
      const auto [x, y] = sample_point(left);
      const Box& b = boxes_[candidate];
      // Within the frame's decorations too.
      if (x >= b.x - 8 && x < b.x + b.width + 8 && y >= b.y - 30 && y < b.y + b.height + 8) continue;
      return candidate;
    }
  }

  // Whether the screen shows window i dimmed at its sample point.
  bool dimmed(std::size_t i) {
    const auto [x, y] = sample_point(i);
    XImage* image = XGetImage(client_->display(), client_->root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    const double green = static_cast<double>((pixel >> 8) & 0xFF);
    return green < kDimmedShare * static_cast<double>((kWindowColour >> 8) & 0xFF);
  }

  // Reads the client's events; whether _NET_ACTIVE_WINDOW changed among them.
  bool active_changed() {
    Display* d = client_->display();
    const Atom active = client_->atom("_NET_ACTIVE_WINDOW");
    bool changed = false;
    XEvent event;
    while (XPending(d) > 0) {
      XNextEvent(d, &event);
      changed = changed || (event.type == PropertyNotify && event.xproperty.atom == active);
      note_event(event);
    }
    return changed;
  }

  // While the root's structure is followed (a debug run), when the bench's
  // connection first saw the server move an application frame, one of the
  // program's patches on screen or one of its overlays since `forget_moves`
  // (read as the events come in: active_changed, read_events).
  void follow_structure(bool on) {
    XSelectInput(client_->display(), client_->root(), PropertyChangeMask | (on ? SubstructureNotifyMask : 0));
  }
  void forget_moves() {
    patch_moved_.reset();
    overlay_moved_.reset();
    frame_moved_.reset();
  }
  void read_events() {
    Display* d = client_->display();
    XEvent event;
    while (XPending(d) > 0) {
      XNextEvent(d, &event);
      note_event(event);
    }
  }
  std::optional<Clock::time_point> patch_moved() const { return patch_moved_; }
  std::optional<Clock::time_point> overlay_moved() const { return overlay_moved_; }
  std::optional<Clock::time_point> frame_moved() const { return frame_moved_; }

  // Whether the screen's dimming stands around window i as the program
  // means it: going down the stacking order from the window's frame, every
  // other application window that shows on its display has one of the
  // program's patches directly above it, down to an overlay of the program
  // that covers the display and shows. (A program that restacks its overlay
  // below the window has no window between the two.)
  bool in_place(std::size_t i) {
    const auto stack = client_->stacking();
    auto it = std::find(stack.begin(), stack.end(), frames_[i]);
    if (it == stack.end()) return false;
    const Box display = display_of(i);
    std::vector<Box> patches;  // the patches met since the last application window
    for (auto below = std::make_reverse_iterator(it); below != stack.rend(); ++below) {
      const Window w = *below;
      const Kind kind = kind_of(w);
      if (kind == Kind::Overlay || kind == Kind::Patch) {
        std::optional<Box> box = mapped_box(w);
        if (!box) continue;
        if (kind == Kind::Patch) {
          patches.push_back(*box);
          continue;
        }
        if (*box == display && shows(w)) return true;
        continue;
      }
      const auto frame = foreign_.find(w);
      if (frame == foreign_.end() || !frame->second.viewable) continue;
      const Box part = frame->second.box.within(display);
      if (part.empty()) continue;
      if (std::find(patches.begin(), patches.end(), part) == patches.end()) return false;
      patches.clear();
    }
    return false;
  }

  // How many of the program's patches there are.
  std::size_t patch_count() {
    std::size_t n = 0;
    for (Window w : client_->stacking()) n += kind_of(w) == Kind::Patch ? 1 : 0;
    return n;
  }

  // The stacking from window i's frame down, for a debug line.
  std::string describe_below(std::size_t i) {
    const auto stack = client_->stacking();
    auto it = std::find(stack.begin(), stack.end(), frames_[i]);
    if (it == stack.end()) return "frame not found";
    std::string out;
    for (auto below = std::make_reverse_iterator(it + 1); below != stack.rend(); ++below) {
      const Window w = *below;
      const Kind kind = kind_of(w);
      if (kind == Kind::Foreign) {
        const auto frame = foreign_.find(w);
        if (frame == foreign_.end()) continue;
        out += fmt::format(" F{:x}({},{} {}x{}{})", w, frame->second.box.x, frame->second.box.y,
                           frame->second.box.width, frame->second.box.height, frame->second.viewable ? "" : " unmapped");
        continue;
      }
      const auto box = mapped_box(w);
      out += fmt::format(" {}{:x}", kind == Kind::Patch ? "P" : "O", w);
      if (box) out += fmt::format("({},{} {}x{}{})", box->x, box->y, box->width, box->height, shows(w) ? "" : " clear");
      if (kind == Kind::Overlay && box && shows(w)) break;
    }
    return out;
  }

  bool wait_in_place(std::size_t i, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      if (in_place(i)) {
        active_ = i;
        return true;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    return false;
  }

  // Whether the program's overlays keep one opacity over a few fade steps
  // of theirs (16 ms each): no fade is under way.
  bool wait_steady(Clock::time_point deadline) {
    auto opacities = [this] {
      std::vector<std::uint32_t> out;
      for (Window w : client_->stacking())
        if (kind_of(w) == Kind::Overlay) out.push_back(client_->cardinal(w, "_NET_WM_WINDOW_OPACITY").value_or(0));
      return out;
    };
    auto before = opacities();
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(kSteadyFor);
      auto now = opacities();
      if (now == before) return true;
      before = std::move(now);
    }
    return false;
  }

  void drain_client_events() {
    Display* d = client_->display();
    XEvent event;
    while (XPending(d) > 0) XNextEvent(d, &event);
  }

 private:
  struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Box&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
    Box within(const Box& o) const {
      const int left = std::max(x, o.x);
      const int top = std::max(y, o.y);
      const int right = std::min(x + width, o.x + o.width);
      const int bottom = std::min(y + height, o.y + o.height);
      return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    }
  };
  enum class Kind { Foreign, Overlay, Patch };
  struct Frame {
    Box box;
    bool viewable = false;
  };

  Scene() = default;

  void note_event(const XEvent& event) {
    if (event.type != ConfigureNotify) return;
    const auto now = Clock::now();
    const Window w = event.xconfigure.window;
    if (foreign_.contains(w)) {
      if (!frame_moved_) frame_moved_ = now;
      return;
    }
    const Kind kind = kind_of(w);
    if (kind == Kind::Patch && !patch_moved_ && event.xconfigure.x >= 0) patch_moved_ = now;
    if (kind == Kind::Overlay && !overlay_moved_) overlay_moved_ = now;
  }

  // Windows of 300 × 200 in a grid of 5 × 4 cells per display, one cell
  // after the other and display after display; past twenty per display they
  // pile up in their cells, a little offset each time.
  void make_windows() {
    const int cells = 20 * config_.displays;
    for (int i = 0; i < config_.windows; ++i) {
      const int cell = i % cells;
      const int display = cell / 20;
      const int layer = (i / cells) % 15;
      testing::Client::WindowDescription description;
      description.klass = fmt::format("Bench{:03}", i + 1);
      description.pid = kFirstPid + static_cast<std::uint32_t>(i);
      description.x = display * kDisplayWidth + 40 + (cell % 5) * 370 + layer * 8;
      description.y = 40 + (cell % 20 / 5) * 260 + layer * 6;
      description.width = kWindowWidth;
      description.height = kWindowHeight;
      description.background = kWindowColour;
      const Window w = client_->make_window(description);
      windows_.push_back(w);
      boxes_.push_back({description.x, description.y, kWindowWidth, kWindowHeight});
    }
    client_->settle_manager();
    for (Window w : windows_) {
      const Window frame = client_->frame_of(w);
      frames_.push_back(frame);
      XWindowAttributes a{};
      XGetWindowAttributes(client_->display(), frame, &a);
      foreign_[frame] = {{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width},
                         a.map_state == IsViewable};
    }
  }

  // A point of window i that no window but its frame's covers.
  std::pair<int, int> sample_point(std::size_t i) const {
    return {boxes_[i].x + kWindowWidth / 2, boxes_[i].y + kWindowHeight / 2};
  }

  Box display_of(std::size_t i) const {
    const int d = std::clamp(boxes_[i].x / kDisplayWidth, 0, config_.displays - 1);
    return {d * kDisplayWidth, 0, kDisplayWidth, kDisplayHeight};
  }

  Kind kind_of(Window w) {
    if (auto found = kinds_.find(w); found != kinds_.end()) return found->second;
    Kind kind = Kind::Foreign;
    if (auto wm_class = client_->wm_class(w); wm_class && wm_class->second == "tessmar") {
      kind = wm_class->first == "tessmar-patch" ? Kind::Patch : Kind::Overlay;
    }
    return kinds_[w] = kind;
  }

  // The box of a window of the program's while it is mapped.
  std::optional<Box> mapped_box(Window w) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(client_->display(), w, &a) == 0 || a.map_state != IsViewable) return std::nullopt;
    return Box{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
  }

  // Whether a window's _NET_WM_WINDOW_OPACITY is above zero (a pair's
  // member faded out stays mapped).
  bool shows(Window w) { return client_->cardinal(w, "_NET_WM_WINDOW_OPACITY").value_or(1) != 0; }

  // The program's start, on the main loop's thread.
  Result<void> start_platform() {
    loop_thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), kMainThreadName);
      loop_.run();
    });
    std::promise<Result<void>> done;
    auto result = done.get_future();
    const bool posted = loop_.post([this, &done] {
      auto desktop = X11Desktop::create(loop_, server_->display());
      if (!desktop) {
        done.set_value(fail("cannot create the X11 desktop: " + desktop.error()));
        return;
      }
      desktop_ = std::move(*desktop);
      platform::start::StartOptions options;
      Desktop& d = *desktop_;
      options.make_driver = [&d] { return std::make_unique<platform::overlay::DesktopOverlayDriver>(d); };
      options.threads = threads_ = std::make_shared<platform::start::PlatformThreads>();
      auto started = platform::start::start(d, app_, core::config::AppConfig::defaults(), std::move(options));
      if (!started) {
        done.set_value(fail("start-up failed: " + started.error()));
        return;
      }
      done.set_value({});
    });
    if (!posted) return fail("the main loop does not take tasks");
    if (result.wait_for(10s) != std::future_status::ready) return fail("start-up did not finish in 10 s");
    return result.get();
  }

  SceneConfig config_;
  bool program_ = true;
  std::unique_ptr<testing::XServer> server_;
  std::unique_ptr<testing::Client> client_;
  std::vector<Window> windows_;
  std::vector<Box> boxes_;  // the client windows, relative to the root
  std::vector<Window> frames_;
  std::unordered_map<Window, Frame> foreign_;  // the frames of the windows, which never move here
  std::unordered_map<Window, Kind> kinds_;
  std::optional<Clock::time_point> patch_moved_;
  std::optional<Clock::time_point> overlay_moved_;
  std::optional<Clock::time_point> frame_moved_;
  std::size_t active_ = 0;
  std::uint32_t walk_ = 7;
  GLibLoop loop_;
  std::thread loop_thread_;
  tessmar::testing::RecordingApp app_;
  std::unique_ptr<X11Desktop> desktop_;
  std::shared_ptr<platform::start::PlatformThreads> threads_;
};

}  // namespace tessmar::platform::x11::bench
