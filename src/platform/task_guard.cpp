#include "platform/task_guard.hpp"

#include <exception>

#include "log/log.hpp"

namespace tessmar::platform {

namespace {
constexpr const char* kTarget = "tessmar_lib::platform::main_loop";
}

void run_task_guarded(Task& task) noexcept {
  try {
    if (task) task();
  } catch (const std::exception& e) {
    log::error(kTarget, "main-thread task failed: {}", e.what());
  } catch (...) {
    log::error(kTarget, "main-thread task failed: unknown exception");
  }
}

}  // namespace tessmar::platform
