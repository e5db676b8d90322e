#pragma once
// Runs one main-loop task so that no exception leaves it: a throwing task is
// logged and the loop goes on.

#include "platform/main_loop.hpp"

namespace tessmar::platform {

void run_task_guarded(Task& task) noexcept;

}  // namespace tessmar::platform
