/*
 * Checks a task for emptiness before calling it and logs what it throws, with the exception's text
 * when it is a std::exception.
 */
#include "platform/task_guard.hpp"

#include <exception>

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::platform {

namespace {}

void run_task_guarded(Task& task) noexcept {
  try {
    if (task) task();
  } catch (const std::exception& e) {
    log::error(log::targets::kMainLoop, "main-thread task failed: {}", e.what());
  } catch (...) {
    log::error(log::targets::kMainLoop, "main-thread task failed: unknown exception");
  }
}

}  // namespace tessmar::platform
