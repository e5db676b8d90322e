#pragma once
// A fixed set of named worker threads that run posted tasks, in any order and
// possibly at the same time. `join` (or the destructor) lets the queued tasks
// run, then ends and joins the threads. A task that throws is handed to
// `on_exception` (inside the catch, so it may rethrow to look) and the thread
// goes on with the next task.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace tessmar::threads {

class NamedPool {
 public:
  using Executor = boost::asio::io_context::executor_type;

  // At least one thread, each named `name`.
  NamedPool(std::string_view name, std::size_t threads, std::function<void()> on_exception = nullptr);
  ~NamedPool();
  NamedPool(const NamedPool&) = delete;
  NamedPool& operator=(const NamedPool&) = delete;

  // Where tasks are posted (boost::asio::post).
  Executor executor() { return io_.get_executor(); }

  // Waits for the queued tasks and the threads; called from a thread not of the pool.
  void join();

 private:
  void run();

  boost::asio::io_context io_;
  std::function<void()> on_exception_;
  std::optional<boost::asio::executor_work_guard<Executor>> guard_;
  std::vector<std::thread> threads_;
};

}  // namespace tessmar::threads
