#pragma once
// A small pool of worker threads for commands whose platform work may take
// long (window lists, icon rendering), so it never holds the main thread.
// Tasks run in any order, possibly at the same time; the pool joins its
// threads when it goes away, after the queued tasks have run.

#include <cstddef>
#include <functional>
#include <memory>

namespace tessmar::ipc {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads = 2);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a task. It must not throw (a throwing task is logged and dropped).
  void post(std::move_only_function<void()> task);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessmar::ipc
