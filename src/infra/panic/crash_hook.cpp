#include "infra/panic/crash_hook.hpp"

#include <signal.h>

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <string>

#include "infra/panic/panic_log.hpp"
#include "infra/panic/signal_record.hpp"

namespace tessmar::infra::panic {
namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::terminate_handler g_previous_terminate = nullptr;
std::array<struct sigaction, kFatalSignals.size()> g_previous_actions{};
// Set by the terminate handler before it hands on, so the abort that usually
// follows does not add a second record.
std::atomic<bool> g_terminate_recorded{false};
std::atomic<bool> g_installed{false};

// Room for the handler when the stack itself overflowed (main thread).
alignas(16) char g_alt_stack[64 * 1024];

std::size_t slot_of(int sig) {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
    if (kFatalSignals[i] == sig) return i;
  return 0;
}

[[noreturn]] void on_terminate() noexcept {
  record_panic("unknown", std::current_exception() ? current_exception_message() : "Unknown panic message");
  g_terminate_recorded.store(true);
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// Restores the previous action and lets it run: a handler function is
// called; the default action is raised again (delivered once we return,
// or the faulting instruction runs again under it).
void hand_on(int sig, siginfo_t* info, void* context) {
  const struct sigaction& old = g_previous_actions[slot_of(sig)];
  ::sigaction(sig, &old, nullptr);
  if ((old.sa_flags & SA_SIGINFO) != 0 && old.sa_sigaction != nullptr) {
    old.sa_sigaction(sig, info, context);
  } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN && old.sa_handler != nullptr) {
    old.sa_handler(sig);
  } else {
    ::raise(sig);
  }
}

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (!(sig == SIGABRT && g_terminate_recorded.load())) signal_record::write(sig, info);
  hand_on(sig, info, context);
  errno = saved_errno;
}

void install_signal_handlers() {
  stack_t alt{};
  alt.ss_sp = g_alt_stack;
  alt.ss_size = sizeof g_alt_stack;
  ::sigaltstack(&alt, nullptr);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
  }
}

}  // namespace

void setup_panic_hook(const std::filesystem::path& dir) {
  set_log_dir(dir);
  if (g_installed.exchange(true)) return;
  signal_record::prepare(log_dir());
  g_previous_terminate = std::set_terminate(on_terminate);
  install_signal_handlers();
}

void record_panic(std::string_view location, std::string_view message) noexcept {
  try {
    signal_record::refresh_zone_offset();
    const auto record =
        panic_record(format_timestamp(std::chrono::system_clock::now()), location, message, current_backtrace());
    (void)append_to_log_file(record);
  } catch (...) {
    // Out of memory while formatting: no record.
  }
}

void record_caught_exception(std::source_location where) noexcept {
  try {
    record_panic(fmt::format("{}:{}:{}", where.file_name(), where.line(), where.column()), current_exception_message());
  } catch (...) {
  }
}

std::string current_exception_message() {
  const auto failure = std::current_exception();
  if (!failure) return "Unknown panic message";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const char* text) {
    return text != nullptr ? text : "Unknown panic message";
  } catch (const std::string& text) {
    return text;
  } catch (...) {
    return "Unknown panic message";
  }
}

}  // namespace tessmar::infra::panic
