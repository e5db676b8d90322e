#pragma once
// System sleep and wake on Linux, from the login manager: logind
// (org.freedesktop.login1) sends PrepareForSleep on the system bus, with true
// before the system sleeps and false once it woke.
//
// The watch connects to the system bus without waiting (GDBus) and runs its
// callbacks on the GLib main context of the thread that made it (the main
// thread's). Once it listens it logs "system sleep and wake followed through
// logind on the system bus" (adding "(logind is not running now)" when no
// one owns the name yet). Without a system bus, or when the connection is
// lost, it says so once in the log and calls nothing from then on; it never
// tries again.

#include <functional>
#include <memory>
#include <string>

namespace tessmar::platform::x11 {

class SystemSleepWatch {
 public:
  // `bus_address`: the system bus to use; empty: the system's own
  // (DBUS_SYSTEM_BUS_ADDRESS, else its usual place). `on_wake` runs each
  // time the system woke.
  SystemSleepWatch(const std::string& bus_address, std::function<void()> on_wake);
  ~SystemSleepWatch();
  SystemSleepWatch(const SystemSleepWatch&) = delete;
  SystemSleepWatch& operator=(const SystemSleepWatch&) = delete;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::x11
