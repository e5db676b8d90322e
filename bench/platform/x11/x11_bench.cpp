// Performance of the program on a real X server at 1920 × 1080 with twenty
// application windows open, against the goals:
// - focus change → overlay restacked: p99 under 16 ms, from the moment the
//   window manager made the window active to the overlay standing directly
//   below it;
// - the window just left goes dark: the p50 of the program's time (from the
//   activation request to the screen showing that window dimmed) at most
//   1.5 times that of the compositing manager's own inactive-window dimming
//   (picom --inactive-dim), measured the same way in the same run;
// - idle CPU of the started platform under 0.2 % of one core.
//
// Starts a private Xvfb with openbox and picom, runs the program's platform
// start in this process (X11 desktop, overlay driver, GLib main loop on a
// thread of its own) and looks at the server from a separate client
// connection; then a second server where picom dims on its own. Skips with a
// message when no private X server can be started.
//
// TESSMAR_BENCH_IDLE_SECONDS shortens the idle measurement (30 s by default);
// TESSMAR_BENCH_SWITCHES sets the number of activations (100 by default);
// TESSMAR_BENCH_DEBUG (any value) shows the program's log lines, each
// switch's timeline (request, activation, restack, dark) and, when the
// overlay never settles at start-up, the server's stacking order.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "log/log.hpp"
#include "platform/glib_loop.hpp"
#include "platform/overlay/desktop_overlay_driver.hpp"
#include "platform/start/platform_start.hpp"
#include "platform/x11/desktop.hpp"
#include "support/platform/x11/no_system_bus.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/recording_app.hpp"

namespace tessmar::platform::x11 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWindowCount = 20;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kWindowWidth = 300;
constexpr int kWindowHeight = 200;
constexpr std::uint32_t kWindowColour = 0xC8C8C8;
constexpr double kDimmedShare = 0.85;  // a channel below this share of its bright value is dimmed
constexpr double kRestackGoalMs = 16;
constexpr double kDarkRatioGoal = 1.5;
constexpr double kIdleGoalPercent = 0.2;
constexpr std::uint32_t kFirstPid = 3001;
constexpr auto kPollInterval = 250us;
constexpr auto kActivationWait = 1000ms;
constexpr auto kRestackWait = 2000ms;
constexpr auto kSettle = 40ms;

double env_number(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text && value > 0 ? value : fallback;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The process's CPU time (user + system, every thread) in seconds.
double process_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each thread's name and run time in seconds (from /proc/self/task).
std::map<pid_t, std::pair<std::string, double>> thread_cpu_seconds() {
  std::map<pid_t, std::pair<std::string, double>> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(entry.path() / "comm");
    std::ifstream sched(entry.path() / "schedstat");
    std::string name;
    double ns = 0;
    if (!std::getline(comm, name) || !(sched >> ns)) continue;
    out[static_cast<pid_t>(std::stol(entry.path().filename().string()))] = {name, ns / 1e9};
  }
  return out;
}

// The nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// The X server, the client's windows and the started platform, shared by
// both measurements.
class Scene {
 public:
  // With `program`, the program dims (picom plain); without, picom dims
  // the inactive windows itself.
  static Result<std::unique_ptr<Scene>> start(bool program) {
    std::unique_ptr<Scene> scene(new Scene);
    scene->program_ = program;
    testing::XServer::Options options{.width = kScreenWidth, .height = kScreenHeight};
    if (!program) options.compositor_args = {"--inactive-dim", "0.4"};
    auto server = testing::XServer::start(options);
    if (!server) return fail("cannot run a private X server (" + server.error() + ")");
    scene->server_ = std::move(*server);
    scene->client_ = std::make_unique<testing::Client>(scene->server_->display());
    if (scene->client_->display() == nullptr) return fail("cannot connect to " + scene->server_->display());
    for (int i = 0; i < kWindowCount; ++i) {
      testing::Client::WindowDescription window_description;
      window_description.klass = fmt::format("Bench{:02}", i + 1);
      window_description.pid = kFirstPid + static_cast<std::uint32_t>(i);
      window_description.x = 40 + (i % 5) * 370;
      window_description.y = 40 + (i / 5) * 260;
      window_description.width = kWindowWidth;
      window_description.height = kWindowHeight;
      window_description.background = kWindowColour;
      const Window w = scene->client_->make_window(window_description);
      scene->windows_.push_back(w);
      scene->frames_.push_back(scene->client_->frame_of(w));
    }
    scene->client_->activate(scene->windows_[0]);
    if (!program) return scene;
    if (auto started = scene->start_platform(); !started) return fail(started.error());
    if (!scene->wait_overlay_below(0, Clock::now() + 5s)) {
      if (std::getenv("TESSMAR_BENCH_DEBUG") != nullptr) {
        for (Window w : scene->client_->stacking()) {
          XWindowAttributes a{};
          XGetWindowAttributes(scene->client_->display(), w, &a);
          std::printf("0x%lx overlay=%d mapped=%d frame0=%d (0x%lx, client 0x%lx)\n", w, scene->is_overlay(w),
                      a.map_state, w == scene->frames_[0], scene->frames_[0], scene->windows_[0]);
        }
      }
      return fail("the overlay never stood below the active window after start-up");
    }
    return scene;
  }

  bool program() const { return program_; }

  // Whether the screen shows window i dimmed at its centre.
  bool dimmed(std::size_t i) {
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(client_->display(), windows_[i], client_->root(), kWindowWidth / 2, kWindowHeight / 2, &x, &y,
                          &child);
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
    }
    return changed;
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

  testing::Client& client() { return *client_; }
  std::size_t window_count() const { return windows_.size(); }
  Window window(std::size_t i) const { return windows_[i]; }
  std::size_t active_index() const { return active_; }
  void set_active(std::size_t i) { active_ = i; }

  void drain_client_events() {
    Display* d = client_->display();
    XEvent event;
    while (XPending(d) > 0) XNextEvent(d, &event);
  }

  // Whether the window directly below window i's frame is a mapped overlay
// that shows.
  bool overlay_below(std::size_t i) {
    const auto stack = client_->stacking();
    auto it = std::find(stack.begin(), stack.end(), frames_[i]);
    if (it == stack.end()) {
      // Not (or no longer) a frame of the root: look the frame up again.
      frames_[i] = client_->frame_of(windows_[i]);
      it = std::find(stack.begin(), stack.end(), frames_[i]);
    }
    if (it == stack.end() || it == stack.begin()) return false;
    const Window below = *(it - 1);
    if (!is_overlay(below)) return false;
    XWindowAttributes a{};
    return XGetWindowAttributes(client_->display(), below, &a) != 0 && a.map_state == IsViewable && shows(below);
  }

  // Whether a window's _NET_WM_WINDOW_OPACITY is above zero (a pair's
  // member faded out stays mapped).
  bool shows(Window w) { return client_->cardinal(w, "_NET_WM_WINDOW_OPACITY").value_or(1) != 0; }

  bool wait_overlay_below(std::size_t i, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      if (overlay_below(i)) {
        active_ = i;
        return true;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    return false;
  }

  // The program's overlay windows (WM_CLASS "tessmar-overlay", "tessmar"; not
  // their patches), remembered by id until forget_windows().
  bool is_overlay(Window w) {
    if (auto found = overlay_.find(w); found != overlay_.end()) return found->second;
    return overlay_[w] = client_->is_program_overlay(w);
  }
  void forget_windows() { overlay_.clear(); }

 private:
  Scene() = default;

  // The program's start, on the main loop's thread.
  Result<void> start_platform() {
    loop_thread_ = std::thread([this] { loop_.run(); });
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

  bool program_ = true;
  std::unique_ptr<testing::XServer> server_;
  std::unique_ptr<testing::Client> client_;
  std::vector<Window> windows_;
  std::vector<Window> frames_;
  std::unordered_map<Window, bool> overlay_;
  std::size_t active_ = 0;
  GLibLoop loop_;
  std::thread loop_thread_;
  tessmar::testing::RecordingApp app_;
  std::unique_ptr<X11Desktop> desktop_;
  std::shared_ptr<platform::start::PlatformThreads> threads_;
};

Scene* g_scene = nullptr;
std::unique_ptr<Scene> g_program_scene;

void BM_IdleCpu(benchmark::State& state) {
  const double seconds = env_number("TESSMAR_BENCH_IDLE_SECONDS", 30);
  // Let start-up work (fades, first snapshots) finish before measuring.
  std::this_thread::sleep_for(1s);
  g_scene->drain_client_events();
  double percent = 0;
  std::string breakdown;
  for (auto _ : state) {
    const auto threads_before = thread_cpu_seconds();
    const double cpu_before = process_cpu_seconds();
    const auto wall_before = Clock::now();
    // The client stays idle: this thread only sleeps.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = process_cpu_seconds() - cpu_before;
    const double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
    percent = 100.0 * cpu / wall;
    state.SetIterationTime(wall);
    state.counters["cpu_ms"] = cpu * 1000.0;
    for (const auto& [tid, now] : thread_cpu_seconds()) {
      const auto before = threads_before.find(tid);
      const double used = now.second - (before != threads_before.end() ? before->second.second : 0.0);
      if (used * 1000.0 >= 0.5) breakdown += fmt::format(" {}={:.1f}ms", now.first, used * 1000.0);
    }
  }
  state.counters["cpu_pct_of_core"] = percent;
  state.counters["windows"] = static_cast<double>(g_scene->window_count());
  std::printf("x11 idle: %.3f %% of one core over %.1f s with %zu windows open (goal < %.1f %%: %s); by thread:%s\n",
              percent, seconds, g_scene->window_count(), kIdleGoalPercent,
              percent < kIdleGoalPercent ? "met" : "NOT met", breakdown.c_str());
  std::fflush(stdout);
}

// One switch's times in ms: from the manager's activation to the overlay
// standing below the new window (the program's scene only), and from the
// activation request to the window just left showing dimmed (the manager's
// own time is in both dimming figures alike); nothing where it did not
// happen in time.
struct SwitchTimes {
  std::optional<double> restacked;
  std::optional<double> dark;
  bool resent = false;
};

// One switch's timeline, with the request's wall-clock time so that it lines
// up with the program's log lines (snapshot, engine target, overlay retarget).
void print_switch(std::size_t left, std::size_t target, Clock::time_point sent, Clock::time_point active_at,
                  const SwitchTimes& times) {
  const auto wall = std::chrono::system_clock::now() - (Clock::now() - sent);
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count();
  std::printf(
      "switch %zu->%zu requested at %02lld:%02lld.%06lld: active %.2f ms later, restacked +%.2f ms, dark %.2f ms\n",
      left, target, static_cast<long long>(us / 60000000 % 60), static_cast<long long>(us / 1000000 % 60),
      static_cast<long long>(us % 1000000), ms_between(sent, active_at), times.restacked.value_or(-1),
      times.dark.value_or(-1));
}

SwitchTimes measure_switch(Scene& scene, std::size_t target) {
  SwitchTimes times;
  const std::size_t left = scene.active_index();
  scene.forget_windows();
  (void)scene.active_changed();
  auto sent = Clock::now();
  scene.client().send_activate(scene.window(target));
  std::optional<Clock::time_point> active_at;
  for (;;) {
    const auto now = Clock::now();
    if (!active_at && scene.active_changed() && scene.client().active() == scene.window(target)) active_at = now;
    if (!active_at && now - sent > kActivationWait) {
      // The manager dropped the request (it does while busy): ask again.
      times.resent = true;
      sent = Clock::now();
      scene.client().send_activate(scene.window(target));
      continue;
    }
    if (active_at) {
      if (scene.program() && !times.restacked && scene.overlay_below(target)) {
        times.restacked = ms_between(*active_at, Clock::now());
      }
      if (!times.dark && scene.dimmed(left)) times.dark = ms_between(sent, Clock::now());
      if (times.dark && (times.restacked || !scene.program())) break;
      if (Clock::now() - *active_at > kRestackWait) break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  if (scene.program() && !times.restacked) scene.wait_overlay_below(target, Clock::now() + 2s);
  if (std::getenv("TESSMAR_BENCH_DEBUG") != nullptr && active_at) print_switch(left, target, sent, *active_at, times);
  scene.set_active(target);
  return times;
}

struct Figures {
  std::vector<double> restacked;
  std::vector<double> dark;
  int resent = 0;
  int missed = 0;
};

Figures measure_switches(Scene& scene, int switches) {
  Figures figures;
  for (int n = 0; n < switches; ++n) {
    const std::size_t target = (scene.active_index() + 1 + static_cast<std::size_t>(n) % 7) % scene.window_count();
    const SwitchTimes times = measure_switch(scene, target);
    if (times.resent) ++figures.resent;
    if (times.restacked) figures.restacked.push_back(*times.restacked);
    if (times.dark) figures.dark.push_back(*times.dark);
    if ((scene.program() && !times.restacked) || !times.dark) ++figures.missed;
    std::this_thread::sleep_for(kSettle);
  }
  std::sort(figures.restacked.begin(), figures.restacked.end());
  std::sort(figures.dark.begin(), figures.dark.end());
  return figures;
}

double g_program_dark_p50 = 0;

void BM_FocusRestackLatency(benchmark::State& state) {
  const int switches = static_cast<int>(env_number("TESSMAR_BENCH_SWITCHES", 100));
  Figures figures;
  for (auto _ : state) {
    const auto start = Clock::now();
    figures = measure_switches(*g_scene, switches);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  const double p50 = percentile(figures.restacked, 50);
  const double p99 = percentile(figures.restacked, 99);
  g_program_dark_p50 = percentile(figures.dark, 50);
  state.counters["restack_p50_ms"] = p50;
  state.counters["restack_p99_ms"] = p99;
  state.counters["dark_p50_ms"] = g_program_dark_p50;
  state.counters["switches"] = static_cast<double>(switches);
  state.counters["missed"] = figures.missed;
  std::printf(
      "x11 focus->restack: p50 %.2f ms, p99 %.2f ms, max %.2f ms after the manager's activation over %zu switches "
      "(goal p99 < %.0f ms: %s); window left dark p50 %.2f ms; %d request(s) resent, %d missed\n",
      p50, p99, figures.restacked.empty() ? 0.0 : figures.restacked.back(), figures.restacked.size(), kRestackGoalMs,
      p99 < kRestackGoalMs ? "met" : "NOT met", g_program_dark_p50, figures.resent, figures.missed);
  std::fflush(stdout);
}

// The compositing manager's own dimming of inactive windows on a server of
// its own (the program's scene ends first), and the ratio to the program's.
void BM_PicomInactiveDim(benchmark::State& state) {
  const int switches = static_cast<int>(env_number("TESSMAR_BENCH_SWITCHES", 100));
  g_program_scene.reset();
  g_scene = nullptr;
  auto scene = Scene::start(false);
  if (!scene) {
    state.SkipWithError(scene.error().c_str());
    return;
  }
  std::this_thread::sleep_for(500ms);
  Figures figures;
  for (auto _ : state) {
    const auto start = Clock::now();
    figures = measure_switches(**scene, switches);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  const double p50 = percentile(figures.dark, 50);
  const double ratio = p50 > 0 ? g_program_dark_p50 / p50 : 0;
  state.counters["dark_p50_ms"] = p50;
  state.counters["ratio"] = ratio;
  std::printf(
      "x11 window left goes dark (p50 after the activation request): tessmar %.2f ms, picom --inactive-dim %.2f ms, "
      "ratio %.2f (goal <= %.1f: %s); %d missed\n",
      g_program_dark_p50, p50, ratio, kDarkRatioGoal, ratio > 0 && ratio <= kDarkRatioGoal ? "met" : "NOT met",
      figures.missed);
  std::fflush(stdout);
}

BENCHMARK(BM_IdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusRestackLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicomInactiveDim)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessmar::platform::x11

// Its own main: the scene starts before the benchmarks and is torn down in
// order after them (the X server last).
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tessmar::log::set_stdout_enabled(std::getenv("TESSMAR_BENCH_DEBUG") != nullptr);
  auto scene = tessmar::platform::x11::Scene::start(true);
  if (!scene) {
    std::printf("x11 benchmarks skipped: %s\n", scene.error().c_str());
    return 0;
  }
  tessmar::platform::x11::g_program_scene = std::move(*scene);
  tessmar::platform::x11::g_scene = tessmar::platform::x11::g_program_scene.get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tessmar::platform::x11::g_scene = nullptr;
  tessmar::platform::x11::g_program_scene.reset();
  return 0;
}
