/*
 * Runs posted tasks on a named thread pool hidden behind Impl. Exceptions from a task end in the
 * log.
 */
#include "ipc/worker_pool.hpp"

#include <boost/asio/post.hpp>

#include <exception>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "threads/named_pool.hpp"

namespace tessmar::ipc {

struct WorkerPool::Impl {
  explicit Impl(std::size_t threads) : pool("tessmar-worker", threads) {}
  threads::NamedPool pool;
};

WorkerPool::WorkerPool(std::size_t threads) : impl_(std::make_unique<Impl>(threads)) {}

// Joined while impl_ still exists, because running tasks use the pool it owns.
WorkerPool::~WorkerPool() { impl_->pool.join(); }

void WorkerPool::post(std::move_only_function<void()> task) {
  // Asio copies handlers in places; a shared holder keeps a move-only task.
  auto held = std::make_shared<std::move_only_function<void()>>(std::move(task));
  // The handler shares ownership of the task, so it lives until the handler is gone, after post
  // has returned.
  boost::asio::post(impl_->pool.executor(), [held] {
    try {
      (*held)();
    } catch (const std::exception& e) {
      log::error(log::targets::kIpc, "command task failed: {}", e.what());
    } catch (...) {
      log::error(log::targets::kIpc, "command task failed");
    }
  });
}

}  // namespace tessmar::ipc
