#pragma once
// Test support for the processes that start the desktop layer itself (the
// backend's tests, the benchmarks): the desktop asks the system bus for
// logind's sleep and wake, and no test may reach the machine's. Including
// this names a system bus where there is none for the whole process, before
// main, while it has one thread; a test that wants a bus names its own.

#include <cstdlib>

namespace tessmar::platform::x11::testing {

inline const bool kNoMachineSystemBus = [] {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tessmar-tests/system_bus_socket", 1);
  return true;
}();

}  // namespace tessmar::platform::x11::testing
