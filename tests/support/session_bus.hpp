#pragma once
// Test support: a private session bus, a dbus-daemon on a configuration of
// its own. It activates only services from its own folder of service files,
// never the machine's: a notification daemon installed on the machine would
// otherwise be started on the first call to its name. Header-only.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "result.hpp"
#include "support/patience.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::testing {

// Ended with the object.
class SessionBus {
 public:
  static Result<std::unique_ptr<SessionBus>> start() {
    const char* daemon = "/usr/bin/dbus-daemon";
    if (::access(daemon, X_OK) != 0) return fail("dbus-daemon is not installed");
    std::unique_ptr<SessionBus> bus(new SessionBus);
    std::filesystem::create_directories(bus->service_dir());
    {
      std::ofstream config(bus->dir_ / "bus.conf");
      config << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=)"
             << bus->dir_.path().string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <servicedir>)"
             << bus->service_dir().string() << R"(</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
      if (!config) return fail("cannot write the bus configuration");
    }
    int fds[2];
    if (::pipe(fds) != 0) return fail("pipe failed");
    std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"}};
    auto started = bus->daemon_.start({daemon, "--config-file=" + (bus->dir_ / "bus.conf").string(), "--nofork",
                                       "--nopidfile", "--print-address=" + std::to_string(fds[1])},
                                      env, {}, fds[1]);
    ::close(fds[1]);
    if (!started) {
      ::close(fds[0]);
      return fail(started.error());
    }
    // The daemon prints its address once it listens; the pipe closes without
    // it when the daemon ends.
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
    bus->address_ = text.substr(0, text.find('\n'));
    return bus;
  }

  const std::string& address() const { return address_; }

  // The folder of the service files the bus may activate (empty unless a test writes one).
  std::filesystem::path service_dir() const { return dir_ / "services"; }

 private:
  SessionBus() = default;
  TempDir dir_;
  Process daemon_;
  std::string address_;
};

}  // namespace tessmar::testing
