#pragma once
// Test support: private message buses, each a dbus-daemon on a configuration
// of the test's own, written into a folder of its own. Never the machine's
// buses or their configurations: the machine's session configuration would
// activate services installed on the machine (a notification daemon would
// be started on the first call to its name). Header-only.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "result.hpp"
#include "support/patience.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::testing {

// Starts dbus-daemon on the configuration file `config` into `daemon`;
// answers the bus's address once the daemon listens (it prints the address
// then; the pipe closes without it when the daemon ends).
inline Result<std::string> start_bus_daemon(Process& daemon, const std::filesystem::path& config) {
  const char* program = "/usr/bin/dbus-daemon";
  if (::access(program, X_OK) != 0) return fail("dbus-daemon is not installed");
  int fds[2];
  if (::pipe(fds) != 0) return fail("pipe failed");
  std::vector<std::string> argv{program, "--config-file=" + config.string(), "--nofork", "--nopidfile",
                                "--print-address=" + std::to_string(fds[1])};
  std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"}};
  auto started = daemon.start(argv, env, {}, fds[1]);
  ::close(fds[1]);
  if (!started) {
    ::close(fds[0]);
    return fail(started.error());
  }
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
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

// The configuration of a private bus of `type` ("session" or "system")
// listening at `listen`, where anyone may own any name and send anything,
// activating only the services of `service_dir` (none when empty).
inline std::string bus_configuration(const std::string& type, const std::string& listen,
                                     const std::filesystem::path& service_dir = {}) {
  std::string text =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>" +
      type + "</type>\n  <listen>" + listen + "</listen>\n  <auth>EXTERNAL</auth>\n";
  if (!service_dir.empty()) text += "  <servicedir>" + service_dir.string() + "</servicedir>\n";
  text +=
      "  <policy context=\"default\">\n"
      "    <allow user=\"*\"/>\n"
      "    <allow own=\"*\"/>\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow receive_sender=\"*\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";
  return text;
}

// A D-Bus service the bus starts on demand: its name and the command line
// that owns it.
struct ActivatableService {
  std::string name;
  std::vector<std::string> exec;
};

// A private session bus, ended with the object. It activates no service of
// the machine, only those of `services`, which it starts when their names
// are first asked for.
class SessionBus {
 public:
  static Result<std::unique_ptr<SessionBus>> start(const std::vector<ActivatableService>& services = {}) {
    std::unique_ptr<SessionBus> bus(new SessionBus);
    const auto service_dir = bus->dir_ / "services";
    std::filesystem::create_directories(service_dir);
    for (const auto& service : services) {
      std::string exec;
      for (const auto& word : service.exec) exec += (exec.empty() ? "" : " ") + word;
      bus->dir_.write("services/" + service.name + ".service",
                      "[D-BUS Service]\nName=" + service.name + "\nExec=" + exec + "\n");
    }
    bus->dir_.write("session-bus.conf",
                    bus_configuration("session", "unix:dir=" + bus->dir_.path().string(), service_dir));
    auto address = start_bus_daemon(bus->daemon_, bus->dir_ / "session-bus.conf");
    if (!address) return fail(address.error());
    bus->address_ = std::move(*address);
    return bus;
  }

  const std::string& address() const { return address_; }

 private:
  SessionBus() = default;
  TempDir dir_;  // its configuration, service files and socket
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

// A private bus of the system's kind, ended with the object.
class SystemBus {
 public:
  static Result<std::unique_ptr<SystemBus>> start() {
    std::unique_ptr<SystemBus> bus(new SystemBus);
    bus->dir_.write("system-bus.conf",
                    bus_configuration("system", "unix:path=" + (bus->dir_ / "system_bus_socket").string()));
    auto address = start_bus_daemon(bus->daemon_, bus->dir_ / "system-bus.conf");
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

}  // namespace tessmar::testing
