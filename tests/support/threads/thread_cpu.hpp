#pragma once
// Bench support: the CPU time each thread of a process has used, read from
// /proc/<pid>/task (the scheduler's run time, nanosecond resolution), and
// the difference between two readings by thread name. Works for this process
// (pid 0) and for a program started beside the bench. Header-only.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace tessmar::testing {

// One reading: each thread's id, name and run time in seconds.
struct ThreadTimes {
  struct Thread {
    std::string name;
    double seconds = 0;
  };
  std::map<pid_t, Thread> threads;

  // Reads /proc/<pid>/task (/proc/self/task for pid 0); threads that end
  // while it reads are left out.
  static ThreadTimes read(pid_t pid = 0) {
    ThreadTimes out;
    const std::filesystem::path tasks = pid == 0 ? std::filesystem::path("/proc/self/task")
                                                 : std::filesystem::path("/proc") / std::to_string(pid) / "task";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
      std::ifstream comm(entry.path() / "comm");
      std::ifstream sched(entry.path() / "schedstat");
      Thread thread;
      double ns = 0;
      if (!std::getline(comm, thread.name) || !(sched >> ns)) continue;
      thread.seconds = ns / 1e9;
      out.threads[static_cast<pid_t>(std::stol(entry.path().filename().string()))] = thread;
    }
    return out;
  }

  // The time each thread used since `before`, summed by name (threads of
  // one name, such as a pool's, add up; threads started since count whole).
  std::map<std::string, double> used_since(const ThreadTimes& before) const {
    std::map<std::string, double> out;
    for (const auto& [tid, now] : threads) {
      auto was = before.threads.find(tid);
      const double earlier = was != before.threads.end() && was->second.name == now.name ? was->second.seconds : 0.0;
      out[now.name] += now.seconds - earlier;
    }
    return out;
  }
};

}  // namespace tessmar::testing
