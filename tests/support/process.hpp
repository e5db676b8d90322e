#pragma once
// Test support: a child process started with its environment given in full,
// its output captured, killed with the test process. Header-only.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "result.hpp"
#include "support/patience.hpp"

namespace tessmar::testing {

using namespace std::chrono_literals;

// A child process with its environment given in full; its standard output
// and error go to `output` (unless empty). Killed with the test process.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { kill_now(); }

  Result<void> start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::filesystem::path& output = {}, int keep_fd = -1) {
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) return fail("fork failed");
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = output.empty() ? ::open("/dev/null", O_WRONLY)
                                     : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd) ::close(fd);
      ::execve(argv.at(0).c_str(), args.data(), envp.data());
      ::_exit(127);
    }
    return {};
  }

  pid_t pid() const { return pid_; }

  // The exit code, or nothing when the process did not end in time. A
  // process ended by a signal answers 128 plus the signal number.
  std::optional<int> wait(std::chrono::milliseconds patience = kPatience) {
    if (exit_code_) return exit_code_;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (pid_ > 0) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        core_dumped_ = WIFSIGNALED(status) && WCOREDUMP(status);
        return exit_code_;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(5ms);
    }
    return exit_code_;
  }

  bool core_dumped() const { return core_dumped_; }

  void signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  void kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  bool core_dumped_ = false;
};

}  // namespace tessmar::testing
