// The whole program (tessmar and its web view's processes) on a real desktop,
// against its goals and side by side with picom's own inactive-window
// dimming (picom --inactive-dim, the peer a user would pick instead),
// measured in the same run:
// - idle CPU of every process of the program at rest, under 0.1 % of one
//   core (the seconds right after the page loaded are shown beside it);
// - memory the program writes itself (Private_Dirty + Swap of every
//   process), under 70 MiB with the settings page loaded and hidden as at
//   start, under 100 MiB after window "main" was shown and hidden;
// - exec → first dimmed frame under 0.4 s;
// - a second launch (`tessmar dim 30`) → exits with its words handed over,
//   under 0.1 s and at most 3 × a plain `gdbus call` on the same bus;
// - the first open of the settings window (its tray item) → the page
//   painted, under 0.3 s; later opens under 0.1 s.
//
// Each scene is a private Xvfb (1920 × 1080 a display; two displays are two
// RandR monitors on one screen) with openbox, picom --backend xrender, a
// private session bus with xfce4-panel as the tray host, and N white xterms;
// the program runs with folders of its own. Scenes, by default 20, 100 and
// 300 windows on one display and 20 on two: TESSMAR_BENCH_SCENES
// ("20,100,300,20x2"). TESSMAR_BENCH_IDLE_SECONDS (20) is each idle
// measurement, the one at rest from TESSMAR_BENCH_REST_AFTER_SECONDS (30)
// after the page loaded; TESSMAR_BENCH_STARTS (3) the program starts per
// scene (each gives a start-up and a first-open figure); TESSMAR_BENCH_DEBUG
// (any value) keeps the program's log and output of each start and the
// frames counted as painted in a folder it names; TESSMAR_BENCH_PROGRAM
// names another build of the program to measure (an older one, to compare
// in the same conditions), TESSMAR_BENCH_PROGRAM_ENV adds "NAME=value" words
// to its environment. Without Xvfb or the panel the bench says so and ends.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "figures_table.hpp"
#include "program_run.hpp"

namespace tessmar::bench::program {
namespace {

constexpr double kIdleGoalPercent = 0.1;
constexpr double kMemoryHiddenGoalMb = 70;
constexpr double kMemoryAfterShowGoalMb = 100;
constexpr double kStartGoalSeconds = 0.4;
constexpr double kSecondLaunchGoalSeconds = 0.1;
constexpr double kSecondLaunchPeerRatio = 3;
constexpr double kFirstOpenGoalSeconds = 0.3;
constexpr double kLaterOpenGoalSeconds = 0.1;
constexpr int kSecondLaunches = 5;
constexpr int kLaterOpens = 3;
constexpr auto kAfterPageLoaded = std::chrono::seconds(3);  // before the first figures of a start

double env_number(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text && value > 0 ? value : fallback;
}

std::vector<DesktopScene::Options> scenes_from_env() {
  const char* text = std::getenv("TESSMAR_BENCH_SCENES");
  std::istringstream in(text != nullptr && *text != '\0' ? text : "20,100,300,20x2");
  std::vector<DesktopScene::Options> out;
  std::string item;
  while (std::getline(in, item, ',')) {
    DesktopScene::Options o;
    const auto x = item.find('x');
    o.windows = std::atoi(item.substr(0, x).c_str());
    o.displays = x == std::string::npos ? 1 : std::atoi(item.substr(x + 1).c_str());
    if (o.windows > 0 && o.displays > 0) out.push_back(o);
  }
  return out;
}

std::string by_process(const std::map<std::string, double>& values, const char* unit, int decimals) {
  std::string out;
  for (const auto& [name, v] : values)
    out += fmt::format("{}{} {:.{}f}{}", out.empty() ? "" : ", ", name, v, decimals, unit);
  return out;
}

std::string top_threads(const CpuMeter& meter, pid_t root, std::size_t count) {
  std::string out;
  const auto threads = meter.threads(root);
  for (std::size_t i = 0; i < threads.size() && i < count; ++i) {
    out += fmt::format("{}{}/{} {:.1f} ms", i == 0 ? "" : ", ", threads[i].process, threads[i].name,
                       threads[i].seconds * 1000);
  }
  return out;
}

std::map<std::string, double> written(const std::map<std::string, Memory>& m) {
  std::map<std::string, double> out;
  for (const auto& [name, v] : m) out[name] = v.written_mb;
  return out;
}

// The peer's figures: picom dimming inactive windows itself.
struct PeerFigures {
  std::optional<double> start_seconds;
  std::optional<double> idle_percent;
  std::optional<double> memory_mb;
};

PeerFigures measure_peer(DesktopScene& scene, double idle_seconds) {
  PeerFigures peer;
  scene.stop_compositor();
  const auto start = Clock::now();
  if (auto r = scene.start_compositor(true); !r) {
    std::printf("picom --inactive-dim did not start: %s\n", r.error().c_str());
    return peer;
  }
  const auto deadline = start + 20s;
  while (Clock::now() < deadline) {
    if (scene.any_probe_dimmed()) {
      peer.start_seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(500us);
  }
  std::this_thread::sleep_for(1s);
  CpuMeter meter({scene.compositor_pid()});
  meter.measure(std::chrono::duration<double>(idle_seconds));
  peer.idle_percent = meter.percent();
  if (auto m = process_memory(scene.compositor_pid())) peer.memory_mb = m->written_mb;
  scene.start_compositor(false);
  return peer;
}

// The timing of one second launch and one gdbus call, five of each, alternating.
std::pair<std::vector<double>, std::vector<double>> measure_second_launches(ProgramRun& run) {
  std::vector<double> launches;
  std::vector<double> calls;
  const auto env = run.env();
  for (int i = 0; i < kSecondLaunches; ++i) {
    auto [launch, code] = timed_run({program_binary().string(), "dim", "30"}, env);
    if (code == 0) launches.push_back(launch);
    auto [call, call_code] =
        timed_run({program_path("gdbus"), "call", "--session", "--dest", "com.tessmar.app", "--object-path",
                   "/com/tessmar/app", "--method", "org.freedesktop.DBus.Peer.Ping"},
                  env);
    if (call_code == 0) calls.push_back(call);
  }
  return {launches, calls};
}

struct OpenFigures {
  std::vector<double> first;
  std::vector<double> later;
};

// Opens the settings from the tray and closes them again: the first open,
// then later ones; `after_first_close` runs once the first open was closed.
void measure_opens(ProgramRun& run, OpenFigures& figures, const std::function<void()>& after_first_close) {
  auto first = run.open_settings_and_wait_painted();
  if (!first) {
    std::printf("first open: %s\n", first.error().c_str());
    return;
  }
  figures.first.push_back(*first);
  if (auto closed = run.close_settings(); !closed) {
    std::printf("close: %s\n", closed.error().c_str());
    return;
  }
  if (after_first_close) after_first_close();
  for (int i = 0; i < kLaterOpens; ++i) {
    std::this_thread::sleep_for(1s);
    auto later = run.open_settings_and_wait_painted();
    if (!later) {
      std::printf("later open: %s\n", later.error().c_str());
      return;
    }
    figures.later.push_back(*later);
    if (auto closed = run.close_settings(); !closed) return;
  }
}

std::string milestones_text(const ProgramRun& run) {
  std::string out;
  for (const auto& [name, t] : run.milestones()) out += fmt::format("{}{} {:.3f}", out.empty() ? "" : ", ", name, t);
  if (auto o = run.first_overlay_seconds()) out += fmt::format(", first overlay shown {:.3f}", *o);
  return out;
}

// Everything of one scene, as one table.
bool run_scene(const DesktopScene::Options& options, double idle_seconds, double rest_after_seconds, int starts) {
  const auto began = Clock::now();
  std::printf("\n== whole program: %d xterms on %d display(s) of 1920x1080 (load %s)\n", options.windows,
              options.displays, load_average().c_str());
  std::fflush(stdout);
  auto scene = DesktopScene::start(options);
  if (!scene) {
    std::printf("whole-program bench skipped: %s\n", scene.error().c_str());
    return false;
  }
  Table table(fmt::format("whole program, {} windows, {} display(s)", options.windows, options.displays));
  const PeerFigures peer = measure_peer(**scene, idle_seconds);
  const std::string peer_load = load_average();

  ProgramHome home;
  std::vector<double> start_times;
  std::vector<std::string> start_notes;
  OpenFigures opens;
  std::optional<double> idle;
  std::string idle_note;
  std::string idle_load;
  std::optional<double> memory_hidden;
  std::string memory_hidden_note;
  std::optional<double> memory_after;
  std::string memory_after_note;
  std::string memory_load;
  std::vector<double> launches;
  std::vector<double> calls;
  std::string launch_load;
  std::string start_load;
  std::string open_load;
  for (int n = 0; n < starts; ++n) {
    ProgramRun run(**scene, home);
    (*scene)->restore_active();
    (*scene)->wait_settled();
    start_load = load_average();
    auto started = run.start_and_wait_dimmed();
    if (!started) {
      std::printf("start %d: %s\n", n + 1, started.error().c_str());
      continue;
    }
    start_times.push_back(*started);
    if (!run.wait_page_loaded(kAfterPageLoaded)) std::printf("start %d: the page never logged that it loaded\n", n + 1);
    start_notes.push_back(fmt::format("#{} {:.3f} s ({})", n + 1, *started, milestones_text(run)));
    if (n == 0) {
      // Idle, memory and second launches with the page hidden as at start.
      // The first seconds after the page loaded still hold the last one-offs
      // of the start (the program's heap trim, the web view's first
      // collections and its first check that the hidden page answers): they
      // are measured and shown, and the goal holds for the program at rest.
      const auto loaded_at = Clock::now() - kAfterPageLoaded;
      CpuMeter tail({run.pid(), (*scene)->compositor_pid()});
      tail.measure(std::chrono::duration<double>(idle_seconds));
      memory_load = load_average();
      const auto hidden = tree_memory(run.pid());
      memory_hidden = total(hidden).written_mb;
      memory_hidden_note =
          fmt::format("{}; PSS {:.1f} MiB", by_process(written(hidden), " MiB", 1), total(hidden).pss_mb);
      std::this_thread::sleep_until(
          loaded_at + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(rest_after_seconds)));
      idle_load = load_average();
      CpuMeter meter({run.pid(), (*scene)->compositor_pid()});
      meter.measure(std::chrono::duration<double>(idle_seconds));
      idle = meter.percent(run.pid());
      idle_note = fmt::format(
          "{} over {:.0f} s from {:.0f} s after the page loaded; plain picom beside it {:.3f} %; busiest: {}; "
          "the {:.0f} s right after the page loaded (not held to the goal): {:.3f} % ({}; busiest: {})",
          by_process(meter.percent_by_process(run.pid()), " %", 3), meter.wall_seconds(), rest_after_seconds,
          meter.percent((*scene)->compositor_pid()), top_threads(meter, run.pid(), 6), tail.wall_seconds(),
          tail.percent(run.pid()), by_process(tail.percent_by_process(run.pid()), " %", 3),
          top_threads(tail, run.pid(), 4));
      launch_load = load_average();
      std::tie(launches, calls) = measure_second_launches(run);
    }
    open_load = load_average();
    measure_opens(run, opens, [&] {
      if (n != 0) return;
      std::this_thread::sleep_for(5s);
      const auto after = tree_memory(run.pid());
      memory_after = total(after).written_mb;
      memory_after_note = fmt::format("{}; PSS {:.1f} MiB", by_process(written(after), " MiB", 1), total(after).pss_mb);
    });
  }

  table.add({.figure = fmt::format("idle CPU at rest, % of one core ({:.0f} s)", idle_seconds),
             .value = idle,
             .goal = kIdleGoalPercent,
             .peer = peer.idle_percent,
             .peer_name = "picom --inactive-dim",
             .load = idle_load,
             .note = idle_note});
  table.add({.figure = "memory written, page hidden at start (MiB)",
             .value = memory_hidden,
             .goal = kMemoryHiddenGoalMb,
             .peer = peer.memory_mb,
             .peer_name = "picom --inactive-dim",
             .load = memory_load,
             .note = memory_hidden_note,
             .decimals = 1});
  table.add({.figure = "memory written, window shown and hidden (MiB)",
             .value = memory_after,
             .goal = kMemoryAfterShowGoalMb,
             .peer = peer.memory_mb,
             .peer_name = "picom --inactive-dim",
             .load = memory_load,
             .note = memory_after_note,
             .decimals = 1});
  table.add({.figure = fmt::format("exec -> first dimmed frame, s (median of {})", start_times.size()),
             .value = start_times.empty() ? std::nullopt : std::optional(median(start_times)),
             .goal = kStartGoalSeconds,
             .peer = peer.start_seconds,
             .peer_name = "picom --inactive-dim",
             .load = start_load,
             .note = fmt::format("starts: {}", fmt::join(start_notes, "; "))});
  table.add({.figure = fmt::format("second launch `tessmar dim 30`, s (median of {})", launches.size()),
             .value = launches.empty() ? std::nullopt : std::optional(median(launches)),
             .goal = kSecondLaunchGoalSeconds,
             .peer = calls.empty() ? std::nullopt : std::optional(median(calls)),
             .peer_name = "gdbus call",
             .peer_goal_ratio = kSecondLaunchPeerRatio,
             .load = launch_load,
             .note = fmt::format("launches {} s; gdbus calls {} s", joined(launches), joined(calls))});
  table.add({.figure = fmt::format("first open -> page painted, s (median of {})", opens.first.size()),
             .value = opens.first.empty() ? std::nullopt : std::optional(median(opens.first)),
             .goal = kFirstOpenGoalSeconds,
             .load = open_load,
             .note = fmt::format("opens {} s", joined(opens.first))});
  table.add({.figure = fmt::format("later open -> page painted, s (median of {})", opens.later.size()),
             .value = opens.later.empty() ? std::nullopt : std::optional(median(opens.later)),
             .goal = kLaterOpenGoalSeconds,
             .load = open_load,
             .note = fmt::format("opens {} s", joined(opens.later))});
  table.print();
  std::printf("scene took %.0f s; picom measured at load %s\n",
              std::chrono::duration<double>(Clock::now() - began).count(), peer_load.c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace
}  // namespace tessmar::bench::program

int main() {
  using namespace tessmar::bench::program;
  if (!std::filesystem::exists(program_binary())) {
    std::printf("whole-program bench skipped: %s is not built\n", program_binary().c_str());
    return 0;
  }
  // A program just built still has its pages waiting to be written to disk,
  // and the kernel counts such pages of a mapped file as the process's own
  // dirty memory: they are written out first.
  if (const int fd = ::open(program_binary().c_str(), O_RDONLY); fd >= 0) {
    ::fdatasync(fd);
    ::close(fd);
  }
  const double idle_seconds = env_number("TESSMAR_BENCH_IDLE_SECONDS", 20);
  const double rest_after_seconds = env_number("TESSMAR_BENCH_REST_AFTER_SECONDS", 30);
  const int starts = static_cast<int>(env_number("TESSMAR_BENCH_STARTS", 3));
  const auto began = Clock::now();
  if (auto dir = debug_dir()) std::printf("the program's logs and painted frames go to %s\n", dir->c_str());
  for (const auto& scene : scenes_from_env()) {
    if (!run_scene(scene, idle_seconds, rest_after_seconds, starts)) break;
  }
  std::printf("\nwhole-program bench took %.0f s\n", std::chrono::duration<double>(Clock::now() - began).count());
  return 0;
}
