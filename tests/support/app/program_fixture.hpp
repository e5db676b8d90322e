#pragma once
// Test support for runs of the real program: its folders and environment,
// and waiting for its output; the processes themselves are `Process`es
// (support/process.hpp), on private buses (support/bus.hpp).
// Header-only, for the shell's tests.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "support/patience.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::testing {

using namespace std::chrono_literals;

// The line the program logs once set-up has finished.
inline constexpr std::string_view kReadyLine = "tessmar is dimming";
#ifdef TESSMAR_BINARY
// The program under test (the build gives the shell's tests its path).
inline constexpr const char* kProgramBinary = TESSMAR_BINARY;
#endif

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
    // A sanitizer build's program runs with the test's sanitizer settings
    // (suppressions, the fatal signals left to the crash hook).
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "ASAN_SYMBOLIZER_PATH"})
      if (const char* value = std::getenv(name)) e[name] = value;
    return e;
  }
};

// Asks AddressSanitizer and ThreadSanitizer (in a sanitizer build) to leave
// the fatal signals to the program's own crash hook, whatever the run's
// settings say; a program built without them ignores the settings.
inline void leave_fatal_signals_to_program(std::map<std::string, std::string>& env) {
  constexpr std::string_view kLeave = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
  for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
    auto& options = env[name];
    options += (options.empty() ? "" : ":") + std::string(kLeave);
  }
}

// Waits until the file holds `text`; answers whether it came.
inline bool wait_for_text(const std::filesystem::path& file, std::string_view text,
                          std::chrono::milliseconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (TempDir::read(file).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace tessmar::testing
