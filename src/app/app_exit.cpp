#include "app/app_exit.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "log/log.hpp"
#include "log/targets.hpp"

// g++ names an AddressSanitizer build with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TESSMAR_LEAK_CHECK_AT_END 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSMAR_LEAK_CHECK_AT_END 1
#endif
#endif
#ifdef TESSMAR_LEAK_CHECK_AT_END
#include <sanitizer/lsan_interface.h>
#endif

namespace tessmar::app {
AppExit::AppExit(infra::analytics::Tracker& tracker, EndProcess end_process)
    : tracker_(tracker), end_process_(std::move(end_process)) {}

void AppExit::add_exit_hook(std::string_view name, std::function<void()> hook) {
  hooks_.push_back(Hook{std::string(name), std::move(hook)});
}

void AppExit::on_run_event(RunEvent event) {
  switch (event) {
    case RunEvent::ExitRequested: tracker_.track("app_exited", std::nullopt); break;
    case RunEvent::Exit: break;
  }
}

void AppExit::request(int code) {
  if (requested_) return;
  requested_ = true;
  on_run_event(RunEvent::ExitRequested);
  for (auto& hook : hooks_) {
    try {
      if (hook.run) hook.run();
    } catch (const std::exception& e) {
      log::error(log::targets::kLib, "exit hook {} failed: {}", hook.name, e.what());
    } catch (...) {
      log::error(log::targets::kLib, "exit hook {} failed", hook.name);
    }
  }
  on_run_event(RunEvent::Exit);
  log::info(log::targets::kLib, "tessmar exiting with code {}", code);
  if (end_process_) end_process_(code);
}

void end_process_now(int code) {
  std::fflush(nullptr);
#ifdef TESSMAR_LEAK_CHECK_AT_END
  // _Exit skips LeakSanitizer's check at exit: a sanitizer build checks here,
  // with the program's threads and what they hold still alive.
  __lsan_do_leak_check();
#endif
  std::_Exit(code);
}

}  // namespace tessmar::app
