// The engine's hot paths: the target computation, focus events from the
// 140 ms poll, and a tick with many triggers.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/clock/clock.hpp"
#include "core/engine/alloc_count_bench.hpp"
#include "core/engine/bench_scene_bench.hpp"
#include "core/engine/dim_engine.hpp"
#include "log/log.hpp"
#include "support/fake_clock.hpp"

namespace tessmar::core::engine::bench {
namespace {

// One engine with its clock and driver, ready for events. The clock is declared before the engine,
// so it is destroyed after it and outlives the reference handed to the constructor.
struct Rig {
  explicit Rig(config::AppConfig cfg) {
    log::set_stdout_enabled(false);
    clock.set_local(2026, 3, 2, 9, 0, 0);
    auto d = std::make_unique<NullDriver>();
    // The raw pointer is taken before ownership moves to the engine; it serves to read the call
    // count and must not be used once the engine is gone.
    driver = d.get();
    engine = std::make_unique<DimEngine>(std::move(cfg), std::move(d), clock);
    engine->on_displays_changed(two_displays());
  }
  testing::FakeClock clock;
  NullDriver* driver = nullptr;
  std::unique_ptr<DimEngine> engine;
};

// Call it after the timed loop, because it divides by the iterations done. With the earlier count
// read after the setup, 1200 allocations over 400 iterations report as 3.
void report_allocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs_per_op"] =
      benchmark::Counter(static_cast<double>(allocations() - before) / static_cast<double>(state.iterations()));
}

void report_driver_calls(benchmark::State& state, const Rig& rig, std::uint64_t before) {
  state.counters["driver_calls_per_op"] =
      benchmark::Counter(static_cast<double>(rig.driver->calls - before) / static_cast<double>(state.iterations()));
}

// Args: windows, rules, focus limit.
void BM_ComputeTarget(benchmark::State& state) {
  const int windows = static_cast<int>(state.range(0));
  const int rules = static_cast<int>(state.range(1));
  const auto limit = static_cast<std::uint32_t>(state.range(2));
  Rig rig(bench_settings(limit, rules));
  const WindowInfo w = desktop(windows);
  // A full recent list of windows on screen.
  RecentWindows recent;
  // Walks from the last window back, and the test before the decrement stops the unsigned index at
  // zero. A limit of 8 takes up to seven windows, leaving a place for the focused one; a limit of
  // 1 takes none. The limit must be at least 1, or the subtraction wraps.
  for (std::size_t i = w.other_app_windows.size(); i-- > 0 && recent.size() < limit - 1;)
    recent.push_front({w.other_app_windows[i].wid, w.other_app_windows[i].pid});
  recent.push_front({w.wid, w.pid});
  rig.engine->set_recent_windows(recent);
  rig.engine->handle_focus_event(FocusEvent::focused(w));  // a current target to read
  // Set again so that the timed calls start from this exact list, whatever the focus event did to
  // it.
  rig.engine->set_recent_windows(recent);
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    HighlightTarget t = rig.engine->compute_target(w);
    benchmark::DoNotOptimize(t);
  }
  report_allocations(state, before);
}
// The product gives 3 × 2 × 2 = 12 runs.
BENCHMARK(BM_ComputeTarget)->ArgsProduct({{5, 50, 200}, {0, 50}, {1, 8}})->ArgNames({"windows", "rules", "limit"});

// The same snapshot again and again: only a re-assert.
void BM_FocusUnchanged(benchmark::State& state) {
  const auto limit = static_cast<std::uint32_t>(state.range(0));
  Rig rig(bench_settings(limit, 50));
  const FocusEvent e = FocusEvent::focused(desktop(50));
  rig.engine->handle_focus_event(e);
  // The first event sets the target and this one is already a repeat, so the counts read below
  // leave out the cost of the first change.
  rig.engine->handle_focus_event(e);
  const std::uint64_t calls_before = rig.driver->calls;
  const std::uint64_t before = allocations();
  for (auto _ : state) rig.engine->handle_focus_event(e);
  report_driver_calls(state, rig, calls_before);
  report_allocations(state, before);
}
BENCHMARK(BM_FocusUnchanged)->Arg(1)->Arg(8)->ArgName("limit");

// Focus alternating between two windows (one on each display): a new target,
// a log line and a retarget each time.
void BM_FocusAlternating(benchmark::State& state) {
  Rig rig(bench_settings(1, 50));
  const FocusEvent a = FocusEvent::focused(desktop(50, 1, "Editor"));
  // x = 2000 lies on the second display, which starts at 1920.
  const FocusEvent b = FocusEvent::focused(desktop(50, 2, "Browser", {2000, 100, 800, 600}));
  const std::uint64_t calls_before = rig.driver->calls;
  const std::uint64_t before = allocations();
  bool flip = false;
  for (auto _ : state) {
    // The order is b, a, b, a, so no event repeats the one before it and no iteration takes the
    // unchanged path.
    rig.engine->handle_focus_event(flip ? a : b);
    flip = !flip;
  }
  report_driver_calls(state, rig, calls_before);
  report_allocations(state, before);
}
BENCHMARK(BM_FocusAlternating);

// An exempt application frontmost among 50 windows: the pause path.
void BM_FocusExemptApp(benchmark::State& state) {
  Rig rig(bench_settings(1, 50));
  rig.engine->handle_focus_event(FocusEvent::focused(desktop(50)));
  // The rules from bench_settings name only App and Absent applications, so the exemption of
  // "Plank" has to come from the engine or the configuration defaults.
  const FocusEvent dock = FocusEvent::focused(desktop(50, 7, "Plank"));
  // The change from the ordinary window to the exempt one happens here, outside the measurement;
  // the loop times only the repeats.
  rig.engine->handle_focus_event(dock);
  const std::uint64_t calls_before = rig.driver->calls;
  const std::uint64_t before = allocations();
  for (auto _ : state) rig.engine->handle_focus_event(dock);
  report_driver_calls(state, rig, calls_before);
  report_allocations(state, before);
}
BENCHMARK(BM_FocusExemptApp);

// A tick over 100 triggers, none of them due (the usual tick).
void BM_Tick100Triggers(benchmark::State& state) {
  auto cfg = bench_settings(1, 0);
  using S = config::TriggerSource;
  using A = config::TriggerAction;
  for (int i = 0; i < 100; ++i) {
    config::AutomationTrigger t;
    t.id = "trigger-" + std::to_string(i);
    t.name = "t";
    if (i % 2 == 0) {
      // Only even i come here, so the minute is always even: i = 2 gives 01:02 and i = 98 gives
      // 01:38. The tick time of 13:37 therefore matches none of them.
      t.trigger = S{S::TimeOfDay{fmt::format("{:02}:{:02}", (i / 2) % 24, i % 60)}};
      t.action = A{A::RemindBreak{}};
    } else {
      // Odd i give intervals from 21 to 119.
      t.trigger = S{S::Interval{static_cast<std::uint32_t>(20 + i)}};
      t.action = A{A::RemindBreak{}};
    }
    cfg.triggers.push_back(t);
  }
  Rig rig(cfg);
  rig.clock.set_local(2026, 3, 2, 13, 37, 0);
  // Nothing below moves the clock, so the timed ticks all see the same moment as this one.
  rig.engine->tick_time_triggers();  // the intervals due now fire once
  const std::uint64_t before = allocations();
  for (auto _ : state) {
    auto events = rig.engine->tick_time_triggers();
    benchmark::DoNotOptimize(events);
  }
  report_allocations(state, before);
}
BENCHMARK(BM_Tick100Triggers);

}  // namespace
}  // namespace tessmar::core::engine::bench
