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
#include <map>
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

// Starts dbus-daemon with `args` (besides those that keep it in front and
// have it print its address) into `daemon`; answers the bus's address.
inline Result<std::string> start_bus_daemon(Process& daemon, std::vector<std::string> args) {
  const char* program = "/usr/bin/dbus-daemon";
  if (::access(program, X_OK) != 0) return fail("dbus-daemon is not installed");
  int fds[2];
  if (::pipe(fds) != 0) return fail("pipe failed");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"--nofork", "--nopidfile", "--print-address=" + std::to_string(fds[1])});
  std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"}};
  auto started = daemon.start(argv, env, {}, fds[1]);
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
  return text.substr(0, text.find('\n'));
}

// A D-Bus service the bus starts on demand: its name and the command line
// that owns it.
struct ActivatableService {
  std::string name;
  std::vector<std::string> exec;
};

// A private session bus (dbus-daemon), ended with the object. It reads a
// configuration of its own: no service files of the machine, only those of
// `services`, which it starts when their names are first asked for.
class SessionBus {
 public:
  static Result<std::unique_ptr<SessionBus>> start(const std::vector<ActivatableService>& services = {}) {
    std::unique_ptr<SessionBus> bus(new SessionBus);
    const auto service_dir = bus->files_ / "services";
    std::filesystem::create_directories(service_dir);
    for (const auto& service : services) {
      std::string exec;
      for (const auto& word : service.exec) exec += (exec.empty() ? "" : " ") + word;
      bus->files_.write("services/" + service.name + ".service",
                        "[D-BUS Service]\nName=" + service.name + "\nExec=" + exec + "\n");
    }
    bus->files_.write("bus.conf",
                      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig>\n  <type>session</type>\n  <keep_umask/>\n"
                      "  <listen>unix:tmpdir=/tmp</listen>\n  <auth>EXTERNAL</auth>\n"
                      "  <servicedir>" +
                          service_dir.string() +
                          "</servicedir>\n"
                          "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
    auto address = start_bus_daemon(bus->daemon_, {"--config-file=" + (bus->files_ / "bus.conf").string()});
    if (!address) return fail(address.error());
    bus->address_ = std::move(*address);
    return bus;
  }

  const std::string& address() const { return address_; }

 private:
  SessionBus() = default;
  TempDir files_;  // its configuration and service files
  Process daemon_;
  std::string address_;
};

#ifdef TESSMAR_NOTIFICATION_SERVER
// The stand-in notification server (tests/notification-server) as a service
// the bus starts on demand; it appends each notification it is sent to
// `record` as a line of JSON.
inline ActivatableService notification_server(const std::filesystem::path& record) {
  return {"org.freedesktop.Notifications", {TESSMAR_NOTIFICATION_SERVER, record.string()}};
}
#endif

// A private bus of the system's kind (dbus-daemon with a configuration of
// the test's own, written into a folder of its own: anyone may own any name
// and send anything), ended with the object. Never the machine's.
class SystemBus {
 public:
  static Result<std::unique_ptr<SystemBus>> start() {
    std::unique_ptr<SystemBus> bus(new SystemBus);
    const auto config = bus->dir_ / "system-bus.conf";
    bus->dir_.write("system-bus.conf",
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig>\n"
                    "  <type>system</type>\n"
                    "  <listen>unix:path=" +
                        (bus->dir_ / "system_bus_socket").string() +
                        "</listen>\n"
                        "  <auth>EXTERNAL</auth>\n"
                        "  <policy context=\"default\">\n"
                        "    <allow user=\"*\"/>\n"
                        "    <allow own=\"*\"/>\n"
                        "    <allow send_destination=\"*\"/>\n"
                        "    <allow receive_sender=\"*\"/>\n"
                        "  </policy>\n"
                        "</busconfig>\n");
    auto address = start_bus_daemon(bus->daemon_, {"--config-file=" + config.string()});
    if (!address) return fail(address.error());
    bus->address_ = std::move(*address);
    return bus;
  }

  const std::string& address() const { return address_; }

 private:
  SystemBus() = default;
  TempDir dir_;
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
  // (each left out when empty), no accessibility bus, and a system bus
  // where there is none (a test may name a private one instead).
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
        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (runtime() / "no-system-bus").string()},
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
