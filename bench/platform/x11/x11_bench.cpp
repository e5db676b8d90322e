// Performance of the program on a real X server (1920 × 1080 per display),
// side by side with the compositing manager's own inactive-window dimming
// (picom --inactive-dim) in the same run, with 20, 100 and 300 application
// windows open and on two displays (two RandR monitors of one screen):
// - the window just left goes dark: the p50 of the time from the activation
//   request to the screen showing that window dimmed, the program's at most
//   1.2 times picom's (the manager's own time is in both alike);
// - focus change → dimming in place: p99 under one frame (16.7 ms) from the
//   manager's activation to the dimming standing around the new window
//   (the overlay below it, or every window between the two patched);
// - what one focus change costs: the program's and picom's X requests
//   (counted by the server's RECORD extension, in a pass of their own), the
//   program's threads' CPU time, the X server's and picom's CPU time and the
//   area picom repainted (DAMAGE on the root), and the same for picom's own
//   dimming; on two displays at most 1.5 times one display's main-thread CPU
//   and requests;
// - idle CPU of the started platform under 0.2 % of one core.
//
// Each scene starts a private Xvfb with openbox and picom, runs the
// program's platform start in this process (X11 desktop, overlay driver,
// GLib main loop on a thread "bench-main") and looks at the server from a
// separate client connection; then a second server where picom dims on its
// own. Times are wall-clock and depend on the machine's load, printed with
// every line; requests, repainted area and CPU per change do much less.
// Skips with a message when no private X server can be started.
//
// TESSMAR_BENCH_SCENES: the scenes, "20,100,300,20x2" by default (windows,
// x displays); TESSMAR_BENCH_SWITCHES: activations per timed pass (100);
// TESSMAR_BENCH_COST_SWITCHES: activations of the pass that counts (30);
// TESSMAR_BENCH_IDLE_SECONDS: the idle measurement of the first scene (30 s;
// 0 leaves it out); TESSMAR_BENCH_DEBUG (any value) shows the program's log
// lines and each switch's timeline (in the dark pass with when the bench
// saw the manager raise a frame and the program move a patch on screen);
// TESSMAR_BENCH_TRAILS=n: after the counting pass, n more switches printed
// with every request the server ran for them, by client (print_trails).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include "focus_scene.hpp"
#include "log/log.hpp"
#include "support/platform/x11/damage_meter.hpp"
#include "support/platform/x11/no_system_bus.hpp"
#include "support/platform/x11/request_counter.hpp"
#include "support/threads/thread_cpu.hpp"

namespace tessmar::platform::x11::bench {
namespace {

constexpr double kRestackGoalMs = 16.7;
constexpr double kDarkRatioGoal = 1.2;
constexpr double kTwoDisplaysGoal = 1.5;
constexpr double kIdleGoalPercent = 0.2;
constexpr auto kSettle = 40ms;
constexpr auto kInPlaceInterval = 500us;
constexpr auto kCostSettle = 80ms;
constexpr double kScreenPixels = static_cast<double>(kDisplayWidth) * kDisplayHeight;

bool debug() { return std::getenv("TESSMAR_BENCH_DEBUG") != nullptr; }

double env_number(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text && value >= 0 ? value : fallback;
}

std::vector<SceneConfig> scene_configs() {
  const char* text = std::getenv("TESSMAR_BENCH_SCENES");
  std::string list = text != nullptr && *text != '\0' ? text : "20,100,300,20x2";
  std::vector<SceneConfig> out;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    const std::string item = list.substr(start, end - start);
    SceneConfig config;
    config.windows = std::max(2, std::atoi(item.c_str()));
    if (auto x = item.find('x'); x != std::string::npos)
      config.displays = std::clamp(std::atoi(item.c_str() + x + 1), 1, 4);
    out.push_back(config);
    start = end + 1;
  }
  return out;
}

// Sends the activation of `target` (again when the manager dropped it, as
// it does while busy) and answers when the manager made it active.
std::optional<Clock::time_point> activate(Scene& scene, std::size_t target, Clock::time_point& sent) {
  (void)scene.active_changed();
  sent = Clock::now();
  scene.client().send_activate(scene.window(target));
  for (;;) {
    const auto now = Clock::now();
    if (scene.active_changed() && scene.client().active() == scene.window(target)) return now;
    if (now - sent > kActivationWait) {
      sent = Clock::now();
      scene.client().send_activate(scene.window(target));
    }
    std::this_thread::sleep_for(kPollInterval);
    if (now - sent > 10 * kActivationWait) return std::nullopt;
  }
}

void print_switch(const char* pass, std::size_t left, std::size_t target, Clock::time_point sent,
                  Clock::time_point active_at, double figure) {
  const auto wall = std::chrono::system_clock::now() - (Clock::now() - sent);
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count();
  std::printf("%s %zu->%zu requested at %02lld:%02lld.%06lld: active %.2f ms later, figure %.2f ms\n", pass, left,
              target, static_cast<long long>(us / 60000000 % 60), static_cast<long long>(us / 1000000 % 60),
              static_cast<long long>(us % 1000000), ms_between(sent, active_at), figure);
}

// When the bench's connection saw the server raise a frame (the manager's
// activation), move a patch of the program's on screen and restack one of
// its overlays, in ms from the request: what the program took, and what is
// left to the compositing manager's painting.
void print_moves(Scene& scene, Clock::time_point sent) {
  scene.read_events();
  auto at = [&](std::optional<Clock::time_point> t) { return t ? ms_between(sent, *t) : -1.0; };
  std::printf("  seen after: a frame raised %.2f ms, a patch on screen %.2f ms, an overlay restacked %.2f ms\n",
              at(scene.frame_moved()), at(scene.patch_moved()), at(scene.overlay_moved()));
}

struct Times {
  std::vector<double> values;  // sorted
  int missed = 0;
  double load = 0;
};

// The window just left goes dark: ms from the request. The screen is only
// read (one pixel), in both scenes alike.
Times measure_dark(Scene& scene, int switches) {
  Times times;
  if (debug()) scene.follow_structure(true);
  for (int n = 0; n < switches; ++n) {
    const std::size_t left = scene.active_index();
    const std::size_t target = scene.next_target();
    Clock::time_point sent;
    scene.read_events();
    scene.forget_moves();
    const auto active_at = activate(scene, target, sent);
    std::optional<double> dark;
    while (active_at && Clock::now() - *active_at < kSwitchWait) {
      if (scene.dimmed(left)) {
        dark = ms_between(sent, Clock::now());
        break;
      }
      if (debug()) scene.read_events();
      std::this_thread::sleep_for(kPollInterval);
    }
    if (dark) {
      times.values.push_back(*dark);
    } else {
      ++times.missed;
    }
    if (debug() && active_at) {
      print_switch("dark", left, target, sent, *active_at, dark.value_or(-1));
      print_moves(scene, sent);
    }
    if (debug() && !dark) std::printf("  below the target:%s\n", scene.describe_below(target).c_str());
    if (scene.program()) scene.wait_in_place(target, Clock::now() + kSwitchWait);
    scene.set_active(target);
    std::this_thread::sleep_for(kSettle);
  }
  if (debug()) scene.follow_structure(false);
  std::sort(times.values.begin(), times.values.end());
  times.load = load_average();
  return times;
}

// Focus change → dimming in place: ms from the manager's activation.
Times measure_in_place(Scene& scene, int switches) {
  Times times;
  for (int n = 0; n < switches; ++n) {
    const std::size_t left = scene.active_index();
    const std::size_t target = scene.next_target();
    Clock::time_point sent;
    const auto active_at = activate(scene, target, sent);
    std::optional<double> placed;
    while (active_at && Clock::now() - *active_at < kSwitchWait) {
      if (scene.in_place(target)) {
        placed = ms_between(*active_at, Clock::now());
        break;
      }
      // Each look reads the window order (a few requests): not too often,
      // so that the looking does not slow the server down much.
      std::this_thread::sleep_for(kInPlaceInterval);
    }
    if (placed) {
      times.values.push_back(*placed);
    } else {
      ++times.missed;
    }
    if (debug() && active_at) print_switch("in place", left, target, sent, *active_at, placed.value_or(-1));
    if (debug() && !placed) std::printf("  below the target:%s\n", scene.describe_below(target).c_str());
    scene.set_active(target);
    std::this_thread::sleep_for(kSettle);
  }
  std::sort(times.values.begin(), times.values.end());
  times.load = load_average();
  return times;
}

// What one focus change costs, averaged over the pass.
struct Costs {
  double requests = 0;     // the program's X requests
  double picom_requests = 0;  // the compositing manager's
  double main_ms = 0;      // CPU of the program's main thread
  double engine_ms = 0;    // of the engine thread
  double focus_ms = 0;     // of the focus threads
  double server_ms = 0;    // of the X server
  double picom_ms = 0;     // of the compositing manager
  double screens = 0;      // area repainted, in displays of 1920 × 1080
  bool counted = false;    // the requests could be counted
};

double cpu_ms(pid_t pid) {
  double sum = 0;
  for (const auto& [tid, thread] : tessmar::testing::ThreadTimes::read(pid).threads) sum += thread.seconds;
  return sum * 1000.0;
}

// Activations one after the other, each left to settle; only the window
// left is looked at (as in picom's scene): the checks of the window order
// would cost the X server more than the program.
void run_switches(Scene& scene, int switches) {
  for (int n = 0; n < switches; ++n) {
    const std::size_t left = scene.active_index();
    const std::size_t target = scene.next_target();
    Clock::time_point sent;
    const auto active_at = activate(scene, target, sent);
    while (active_at && Clock::now() - *active_at < kSwitchWait && !scene.dimmed(left))
      std::this_thread::sleep_for(1ms);
    scene.set_active(target);
    std::this_thread::sleep_for(kCostSettle);
  }
}

// A debug look at a few switches, paced as the dark pass: every request the
// server ran from the activation request until a little after the window
// left went dark, in the server's order, by client (the bench's screen reads
// left out), each with its first two 32-bit fields (a ConfigureWindow's
// window and value mask...). The times are when the recording connection
// received the request, which the server sends in batches: the order is
// exact, the times only near.
void print_trails(Scene& scene, testing::RequestCounter& counter, XID bench, int switches) {
  const auto& server = scene.server();
  const auto pids = counter.client_pids();
  auto name_of = [&](XID base) -> std::string {
    if (base == bench) return "bench";
    auto pid = pids.find(base);
    if (pid == pids.end()) return fmt::format("0x{:x}", base);
    if (pid->second == server.compositor_pid()) return "picom";
    if (pid->second == server.window_manager_pid()) return "openbox";
    if (pid->second == ::getpid()) return fmt::format("tessmar 0x{:x}", base);
    return fmt::format("pid {} 0x{:x}", pid->second, base);
  };
  for (int n = 0; n < switches; ++n) {
    const std::size_t left = scene.active_index();
    const std::size_t target = scene.next_target();
    std::this_thread::sleep_for(kSettle);
    (void)counter.take_trail();
    counter.keep_trail(true);
    Clock::time_point sent;
    const auto active_at = activate(scene, target, sent);
    while (active_at && Clock::now() - *active_at < kSwitchWait && !scene.dimmed(left))
      std::this_thread::sleep_for(kPollInterval);
    const auto dark = Clock::now();
    std::this_thread::sleep_for(20ms);
    counter.keep_trail(false);
    if (scene.program()) scene.wait_in_place(target, Clock::now() + kSwitchWait);
    std::printf("trail of %s %zu->%zu, dark after %.2f ms:\n", scene.program() ? "tessmar" : "picom", left, target,
                ms_between(sent, dark));
    std::string last;
    int repeats = 0;
    for (const auto& r : counter.take_trail()) {
      const std::string who = name_of(r.base);
      if (who == "bench" && r.major == 73) continue;  // its GetImage polls
      const std::string line = fmt::format("{} {}.{} 0x{:x} 0x{:x}", who, r.major, r.minor, r.first, r.second);
      if (line == last) {
        ++repeats;
        continue;
      }
      if (repeats > 0) std::printf("    (x%d more)\n", repeats);
      repeats = 0;
      last = line;
      std::printf("  %7.3f %s\n", ms_between(sent, r.at), line.c_str());
    }
    if (repeats > 0) std::printf("    (x%d more)\n", repeats);
    scene.set_active(target);
  }
  std::fflush(stdout);
}

// Two passes: one that reads the CPU times and the area painted, and one
// that counts the requests (the recording costs the server a copy of every
// request, so it stays out of the first).
Costs measure_costs(Scene& scene, int switches) {
  Costs costs;
  const double n = switches;
  const auto& server = scene.server();
  {
    auto meter = testing::DamageMeter::start(scene.display_name());
    if (!meter) return costs;
    std::this_thread::sleep_for(200ms);
    (void)(*meter)->take();
    const auto threads_before = tessmar::testing::ThreadTimes::read();
    if (debug()) {
      std::printf("costs of %s: X server pid %d, picom pid %d\n", scene.program() ? "tessmar" : "picom",
                  server.server_pid(), server.compositor_pid());
      std::fflush(stdout);
    }
    const double server_before = cpu_ms(server.server_pid());
    const double picom_before = cpu_ms(server.compositor_pid());
    run_switches(scene, switches);
    const auto painted = (*meter)->take();
    costs.screens = static_cast<double>(painted.pixels) / kScreenPixels / n;
    costs.server_ms = (cpu_ms(server.server_pid()) - server_before) / n;
    costs.picom_ms = (cpu_ms(server.compositor_pid()) - picom_before) / n;
    for (const auto& [name, seconds] : tessmar::testing::ThreadTimes::read().used_since(threads_before)) {
      if (name == kMainThreadName) costs.main_ms += seconds * 1000.0 / n;
      if (name == "tessmar-engine") costs.engine_ms += seconds * 1000.0 / n;
      if (name.starts_with("tessmar-focus")) costs.focus_ms += seconds * 1000.0 / n;
    }
  }
  auto counter = testing::RequestCounter::start(scene.display_name());
  if (!counter) return costs;
  std::this_thread::sleep_for(200ms);
  const auto before = (*counter)->by_client();
  run_switches(scene, switches);
  const auto pids = (*counter)->client_pids();
  std::vector<XID> bench_own = (*counter)->own_bases();
  bench_own.push_back((*counter)->client_base(scene.client().display()));
  auto since = [&](XID base, std::uint64_t count) {
    auto was = before.find(base);
    return static_cast<double>(count - (was != before.end() ? was->second : 0));
  };
  for (const auto& [base, count] : (*counter)->by_client()) {
    auto pid = pids.find(base);
    if (pid == pids.end()) continue;
    if (pid->second == server.compositor_pid()) {
      costs.picom_requests += since(base, count) / n;
      if (debug()) {
        std::string ops;
        for (const auto& [op, k] : (*counter)->opcodes_of(base))
          ops += fmt::format(" {}:{:.1f}", op, static_cast<double>(k) / n);
        std::printf("picom's requests per switch (by opcode, whole run):%s\n", ops.c_str());
      }
    }
    if (!scene.program() || pid->second != ::getpid()) continue;
    if (std::find(bench_own.begin(), bench_own.end(), base) != bench_own.end()) continue;
    costs.requests += since(base, count) / n;
    if (debug()) {
      std::string ops;
      for (const auto& [op, k] : (*counter)->opcodes_of(base))
        ops += fmt::format(" {}:{:.1f}", op, static_cast<double>(k) / n);
      std::printf("requests of client 0x%lx per switch: %.1f, by opcode (whole run):%s\n", base, since(base, count) / n,
                  ops.c_str());
    }
  }
  costs.counted = true;
  if (const int trails = static_cast<int>(env_number("TESSMAR_BENCH_TRAILS", 0)); trails > 0)
    print_trails(scene, **counter, bench_own.back(), trails);
  return costs;
}

struct SceneFigures {
  Times dark;
  Times picom_dark;
  Times in_place;
  Costs costs;
  Costs picom_costs;
};

std::map<std::string, SceneFigures> g_figures;

void print_scene(const SceneConfig& config, const SceneFigures& f) {
  const std::string name = config.name();
  const double ours = percentile(f.dark.values, 50);
  const double theirs = percentile(f.picom_dark.values, 50);
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf(
      "x11 [%s] window left goes dark, p50 after the activation request: tessmar %.2f ms, picom --inactive-dim %.2f "
      "ms, ratio %.2f (goal <= %.1f: %s); %d/%d missed [load %.1f]\n",
      name.c_str(), ours, theirs, ratio, kDarkRatioGoal, ratio > 0 && ratio <= kDarkRatioGoal ? "met" : "NOT met",
      f.dark.missed, f.picom_dark.missed, f.picom_dark.load);
  const double p99 = percentile(f.in_place.values, 99);
  std::printf(
      "x11 [%s] focus change -> dimming in place after the manager's activation: p50 %.2f ms, p99 %.2f ms, max %.2f "
      "ms over %zu (goal p99 < %.1f ms: %s); %d missed [load %.1f]\n",
      name.c_str(), percentile(f.in_place.values, 50), p99, f.in_place.values.empty() ? 0.0 : f.in_place.values.back(),
      f.in_place.values.size(), kRestackGoalMs, !f.in_place.values.empty() && p99 < kRestackGoalMs ? "met" : "NOT met",
      f.in_place.missed, f.in_place.load);
  const Costs& c = f.costs;
  const Costs& p = f.picom_costs;
  std::printf(
      "x11 [%s] per focus change: tessmar %s X requests, CPU main thread %.3f ms, engine %.3f ms, focus threads %.3f "
      "ms; X server %.3f ms, picom %.3f ms and %.1f requests, %.3f displays repainted | picom --inactive-dim: X "
      "server %.3f ms, picom %.3f ms and %.1f requests, %.3f displays repainted [load %.1f]\n",
      name.c_str(), c.counted ? fmt::format("{:.1f}", c.requests).c_str() : "(not counted)", c.main_ms, c.engine_ms,
      c.focus_ms, c.server_ms, c.picom_ms, c.picom_requests, c.screens / config.displays, p.server_ms, p.picom_ms,
      p.picom_requests, p.screens / config.displays, load_average());
  std::fflush(stdout);
}

void print_display_comparison() {
  for (const auto& [name, two] : g_figures) {
    const auto x = name.find("x");
    if (x == std::string::npos) continue;
    const auto one = g_figures.find(name.substr(0, x));
    if (one == g_figures.end()) continue;
    const double cpu = one->second.costs.main_ms > 0 ? two.costs.main_ms / one->second.costs.main_ms : 0;
    const double requests = one->second.costs.requests > 0 ? two.costs.requests / one->second.costs.requests : 0;
    std::printf(
        "x11 two displays vs one (%s windows), per focus change: main thread CPU %.2f x, X requests %.2f x (goal <= "
        "%.1f x: %s)\n",
        name.substr(0, x).c_str(), cpu, requests, kTwoDisplaysGoal,
        cpu <= kTwoDisplaysGoal && requests <= kTwoDisplaysGoal ? "met" : "NOT met");
  }
  std::fflush(stdout);
}

std::string key_of(const SceneConfig& config) {
  return config.displays == 1 ? std::to_string(config.windows) : fmt::format("{}x{}", config.windows, config.displays);
}

void idle_cpu(Scene& scene, benchmark::State& state) {
  const double seconds = env_number("TESSMAR_BENCH_IDLE_SECONDS", 30);
  if (seconds <= 0) return;
  std::this_thread::sleep_for(1s);  // start-up work (fades, first snapshots) ends first
  scene.drain_client_events();
  const auto before = tessmar::testing::ThreadTimes::read();
  const auto wall_before = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
  double cpu = 0;
  std::string breakdown;
  for (const auto& [name, used] : tessmar::testing::ThreadTimes::read().used_since(before)) {
    if (name.starts_with("benchmark") || name == "x11_bench") continue;
    cpu += used;
    if (used * 1000.0 >= 0.5) breakdown += fmt::format(" {}={:.1f}ms", name, used * 1000.0);
  }
  const double percent = 100.0 * cpu / wall;
  state.counters["idle_cpu_pct_of_core"] = percent;
  std::printf("x11 [%s] idle: %.3f %% of one core over %.1f s (goal < %.1f %%: %s); by thread:%s\n",
              scene.config().name().c_str(), percent, seconds, kIdleGoalPercent,
              percent < kIdleGoalPercent ? "met" : "NOT met", breakdown.c_str());
  std::fflush(stdout);
}

void run_scene(benchmark::State& state, SceneConfig config, bool with_idle) {
  const int switches = static_cast<int>(env_number("TESSMAR_BENCH_SWITCHES", 100));
  const int cost_switches = static_cast<int>(env_number("TESSMAR_BENCH_COST_SWITCHES", 30));
  SceneFigures figures;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      auto scene = Scene::start(config, true);
      if (!scene) {
        state.SkipWithError(scene.error().c_str());
        return;
      }
      if (with_idle) idle_cpu(**scene, state);
      figures.dark = measure_dark(**scene, switches);
      figures.in_place = measure_in_place(**scene, switches);
      figures.costs = measure_costs(**scene, cost_switches);
      if (debug()) std::printf("%zu patches at the end\n", (*scene)->patch_count());
    }
    {
      auto scene = Scene::start(config, false);
      if (!scene) {
        state.SkipWithError(scene.error().c_str());
        return;
      }
      std::this_thread::sleep_for(500ms);
      figures.picom_dark = measure_dark(**scene, switches);
      figures.picom_costs = measure_costs(**scene, cost_switches);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  const double ours = percentile(figures.dark.values, 50);
  const double theirs = percentile(figures.picom_dark.values, 50);
  state.counters["dark_p50_ms"] = ours;
  state.counters["picom_dark_p50_ms"] = theirs;
  state.counters["dark_ratio"] = theirs > 0 ? ours / theirs : 0;
  state.counters["in_place_p99_ms"] = percentile(figures.in_place.values, 99);
  state.counters["requests"] = figures.costs.requests;
  state.counters["main_ms"] = figures.costs.main_ms;
  print_scene(config, figures);
  g_figures[key_of(config)] = figures;
  if (config.displays > 1) print_display_comparison();
}

}  // namespace
}  // namespace tessmar::platform::x11::bench

// Its own main: the scenes run one after the other, each torn down in order
// (the X server last) before the next starts.
int main(int argc, char** argv) {
  using namespace tessmar::platform::x11::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tessmar::log::set_stdout_enabled(debug());
  if (!tessmar::platform::x11::testing::find_program("Xvfb")) {
    std::printf("x11 benchmarks skipped: Xvfb is not installed\n");
    return 0;
  }
  bool first = true;
  for (const SceneConfig& config : scene_configs()) {
    benchmark::RegisterBenchmark(("BM_FocusChange/" + key_of(config)).c_str(),
                                 [config, first](benchmark::State& state) { run_scene(state, config, first); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    first = false;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
