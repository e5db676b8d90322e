#pragma once
// What a process and its descendants cost, read from /proc: CPU time per
// thread (schedstat, in nanoseconds, sampled so that threads which end during
// a measurement still count up to their last sample) and the memory each
// process wrote itself (smaps_rollup).

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tessmar::bench::program {

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A process's name (comm) and parent; nothing when it is gone.
struct ProcessStat {
  std::string name;
  pid_t parent = 0;
};

inline std::optional<ProcessStat> process_stat(pid_t pid) {
  const std::string text = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 >= text.size()) return std::nullopt;
  ProcessStat s;
  s.name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 2));
  std::string state;
  rest >> state >> s.parent;
  return s;
}

inline bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// `root` and every process below it, root first.
inline std::vector<pid_t> process_tree(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (auto s = process_stat(pid)) children[s->parent].push_back(pid);
  }
  std::vector<pid_t> out{root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (pid_t child : children[out[i]]) out.push_back(child);
  }
  return out;
}

// The processes' names, WebKit's shortened ones spelled out.
inline std::string process_label(const std::string& comm) {
  if (comm.starts_with("WebKitWebProces")) return "WebKitWebProcess";
  if (comm.starts_with("WebKitNetworkPr")) return "WebKitNetworkProcess";
  return comm;
}

// CPU time of whole process trees over a stretch of time.
class CpuMeter {
 public:
  struct Thread {
    std::string process;  // label of its process
    std::string name;
    double seconds = 0;
  };

  // The trees below `roots` (sampled again at every sample(), so that new
  // children count from their start).
  explicit CpuMeter(std::vector<pid_t> roots) : roots_(std::move(roots)) {}

  void begin() {
    first_.clear();
    last_.clear();
    start_ = std::chrono::steady_clock::now();
    sample();
    first_ = last_;
  }
  void sample() {
    for (pid_t root : roots_) {
      for (pid_t pid : process_tree(root)) read_threads(root, pid);
    }
  }
  void end() {
    sample();
    wall_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  // Samples every `period` for `length`, between begin() and end().
  void measure(std::chrono::duration<double> length,
               std::chrono::milliseconds period = std::chrono::milliseconds(500)) {
    begin();
    const auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(
          std::min<std::chrono::duration<double>>(period, until - std::chrono::steady_clock::now()));
      sample();
    }
    end();
  }

  double wall_seconds() const { return wall_; }

  // Seconds of CPU used by the tree of `root` (every root when 0).
  double seconds(pid_t root = 0) const {
    double sum = 0;
    for (const auto& t : threads(root)) sum += t.seconds;
    return sum;
  }
  // In percent of one core.
  double percent(pid_t root = 0) const { return wall_ > 0 ? 100.0 * seconds(root) / wall_ : 0; }

  // Per process label within the tree of `root`, in percent of one core.
  std::map<std::string, double> percent_by_process(pid_t root = 0) const {
    std::map<std::string, double> out;
    for (const auto& t : threads(root)) out[t.process] += wall_ > 0 ? 100.0 * t.seconds / wall_ : 0;
    return out;
  }

  // The threads that ran, the busiest first.
  std::vector<Thread> threads(pid_t root = 0) const {
    std::vector<Thread> out;
    for (const auto& [key, now] : last_) {
      if (root != 0 && key.root != root) continue;
      const auto before = first_.find(key);
      const double used = now.seconds - (before != first_.end() ? before->second.seconds : 0.0);
      if (used > 0) out.push_back({now.process, now.name, used});
    }
    std::sort(out.begin(), out.end(), [](const Thread& a, const Thread& b) { return a.seconds > b.seconds; });
    return out;
  }

 private:
  struct Key {
    pid_t root;
    pid_t tid;
    auto operator<=>(const Key&) const = default;
  };
  struct Seen {
    std::string process;
    std::string name;
    double seconds = 0;
  };

  void read_threads(pid_t root, pid_t pid) {
    auto stat = process_stat(pid);
    if (!stat) return;
    const std::string label = process_label(stat->name);
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      std::istringstream sched(read_text(entry.path() / "schedstat"));
      double ns = 0;
      if (!(sched >> ns)) continue;
      std::string name = read_text(entry.path() / "comm");
      if (!name.empty() && name.back() == '\n') name.pop_back();
      const Key key{root, static_cast<pid_t>(std::stol(entry.path().filename().string()))};
      last_[key] = Seen{label, name, ns / 1e9};
    }
  }

  std::vector<pid_t> roots_;
  std::map<Key, Seen> first_;
  std::map<Key, Seen> last_;
  std::chrono::steady_clock::time_point start_;
  double wall_ = 0;
};

// What one process wrote itself (Private_Dirty + Swap) and its proportional
// share of everything it maps (Pss), in MiB.
struct Memory {
  double written_mb = 0;
  double pss_mb = 0;
};

inline std::optional<Memory> process_memory(pid_t pid) {
  std::istringstream in(read_text("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  std::string key;
  double kb = 0;
  std::string unit;
  Memory m;
  bool any = false;
  while (in >> key) {
    if (key == "Private_Dirty:" || key == "Swap:" || key == "Pss:") {
      in >> kb >> unit;
      any = true;
      if (key == "Pss:") {
        m.pss_mb += kb / 1024.0;
      } else {
        m.written_mb += kb / 1024.0;
      }
    } else {
      std::string line;
      std::getline(in, line);
    }
  }
  if (!any) return std::nullopt;
  return m;
}

// The memory of a tree, per process label.
inline std::map<std::string, Memory> tree_memory(pid_t root) {
  std::map<std::string, Memory> out;
  for (pid_t pid : process_tree(root)) {
    auto stat = process_stat(pid);
    auto m = process_memory(pid);
    if (!stat || !m) continue;
    auto& slot = out[process_label(stat->name)];
    slot.written_mb += m->written_mb;
    slot.pss_mb += m->pss_mb;
  }
  return out;
}

inline Memory total(const std::map<std::string, Memory>& by_process) {
  Memory sum;
  for (const auto& [name, m] : by_process) {
    sum.written_mb += m.written_mb;
    sum.pss_mb += m.pss_mb;
  }
  return sum;
}

// The machine's load averages, "1.23 2.34 3.45".
inline std::string load_average() {
  std::istringstream in(read_text("/proc/loadavg"));
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace tessmar::bench::program
