#pragma once
// The main-thread loop: where overlay work, workspace notifications and other
// main-thread tasks run. Other threads post to it and never wait for it.

#include <chrono>
#include <functional>

namespace tessmar::platform {

// One unit of main-thread work. It must not throw; a loop that catches an
// exception from a task logs it and goes on with the next task.
using Task = std::move_only_function<void()>;

class MainLoop {
 public:
  virtual ~MainLoop() = default;

  // Queues a task to run on the main thread. Tasks run one at a time in the
  // order they were posted, across all posting threads (strict FIFO), also
  // when a task posts further tasks. Safe from any thread, including the main
  // thread itself (the task then runs after the current one).
  // Fails (returns false, the task is dropped) once the loop was stopped.
  virtual bool post(Task task) = 0;

  // Runs a task on the main thread once `delay` has passed. Timers due at the
  // same moment fire in the order they were set. Fails once the loop was
  // stopped; a timer that has not fired when the loop stops never fires.
  virtual bool post_after(std::chrono::milliseconds delay, Task task) = 0;

  // Whether the calling thread is the loop's main thread.
  virtual bool is_main_thread() const = 0;
};

}  // namespace tessmar::platform
