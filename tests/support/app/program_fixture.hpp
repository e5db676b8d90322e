#pragma once
// Test support for runs of the real program: a private session bus, a
// program process with its own folders, environment and captured output.
// Header-only, for the shell's tests.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "result.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::testing {

using namespace std::chrono_literals;

// Generous caps for waiting on another process; a test that reaches one has failed.
inline constexpr auto kProcessPatience = 20s;

// The line the program logs once set-up has finished.
inline constexpr std::string_view kReadyLine = "tessmar is dimming";
#ifdef TESSMAR_BINARY
// The program under test (the build gives the shell's tests its path).
inline constexpr const char* kProgramBinary = TESSMAR_BINARY;
#endif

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
  std::optional<int> wait(std::chrono::milliseconds patience = kProcessPatience) {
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

// A private session bus (dbus-daemon), ended with the object.
class SessionBus {
 public:
  // A bus of our own configuration instead of the machine's session one: it
  // starts only the services whose files are in `services`, and they inherit
  // `env`, the bus's own environment.
  struct OwnConfig {
    std::filesystem::path folder;    // the configuration file and the socket go here
    std::filesystem::path services;  // the service files the bus may start
    std::map<std::string, std::string> env;
  };

  // The machine's session configuration, or `own`.
  static Result<std::unique_ptr<SessionBus>> start(const std::optional<OwnConfig>& own = std::nullopt) {
    const char* daemon = "/usr/bin/dbus-daemon";
    if (::access(daemon, X_OK) != 0) return fail("dbus-daemon is not installed");
    std::vector<std::string> argv{daemon, "--session"};
    std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"}};
    if (own) {
      auto config = write_config(*own);
      if (!config) return fail(config.error());
      argv = {daemon, "--config-file=" + config->string()};
      env = own->env;
    }
    std::unique_ptr<SessionBus> bus(new SessionBus);
    int fds[2];
    if (::pipe(fds) != 0) return fail("pipe failed");
    argv.insert(argv.end(), {"--nofork", "--nopidfile", "--print-address=" + std::to_string(fds[1])});
    auto started = bus->daemon_.start(argv, env, {}, fds[1]);
    ::close(fds[1]);
    if (!started) {
      ::close(fds[0]);
      return fail(started.error());
    }
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char buf[256];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
      }
    }
    ::close(fds[0]);
    if (text.find('\n') == std::string::npos) return fail("dbus-daemon did not start");
    bus->address_ = text.substr(0, text.find('\n'));
    return bus;
  }

  const std::string& address() const { return address_; }

 private:
  SessionBus() = default;

  // A session bus listening in the folder, starting services only from `services`, open to every client.
  static Result<std::filesystem::path> write_config(const OwnConfig& own) {
    const auto file = own.folder / "session-bus.conf";
    std::ofstream out(file, std::ios::trunc);
    out << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)"
        << own.folder.string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <servicedir>)"
        << own.services.string() << R"(</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    out.close();
    if (!out) return fail("cannot write " + file.string());
    return file;
  }

  Process daemon_;
  std::string address_;
};

// The program's folders for one test: data, state, config and runtime, all
// under one temporary folder.
struct ProgramHome {
  TempDir dir;
  std::filesystem::path data() const { return dir / "data"; }
  std::filesystem::path state() const { return dir / "state"; }
  std::filesystem::path config() const { return dir / "config"; }
  std::filesystem::path runtime() const { return dir / "runtime"; }

  ProgramHome() {
    std::filesystem::create_directories(data());
    std::filesystem::create_directories(state());
    std::filesystem::create_directories(config());
    std::filesystem::create_directories(runtime());
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
  }

  // The environment of a program run: these folders, the display and the bus
  // (each left out when empty), and no accessibility bus.
  std::map<std::string, std::string> env(const std::string& display, const std::string& bus) const {
    std::map<std::string, std::string> e{
        {"PATH", "/usr/bin:/bin"},
        {"HOME", dir.path().string()},
        {"XDG_DATA_HOME", data().string()},
        {"XDG_STATE_HOME", state().string()},
        {"XDG_CONFIG_HOME", config().string()},
        {"XDG_RUNTIME_DIR", runtime().string()},
        {"NO_AT_BRIDGE", "1"},
        {"GDK_BACKEND", "x11"},
    };
    if (!display.empty()) e["DISPLAY"] = display;
    if (!bus.empty()) e["DBUS_SESSION_BUS_ADDRESS"] = bus;
    return e;
  }
};

// Waits until the file holds `text`; answers whether it came.
inline bool wait_for_text(const std::filesystem::path& file, std::string_view text,
                          std::chrono::milliseconds patience = kProcessPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (TempDir::read(file).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace tessmar::testing
