/*
 * Runs posted tasks on threads that share one io_context. The work guard keeps idle threads
 * waiting; join drops it, and they return once the queue is empty.
 */
#include "threads/named_pool.hpp"

#include <algorithm>

#include "threads/named_thread.hpp"

namespace tessmar::threads {

NamedPool::NamedPool(std::string_view name, std::size_t threads, std::function<void()> on_exception)
    : on_exception_(std::move(on_exception)), guard_(io_.get_executor()) {
  threads = std::max<std::size_t>(1, threads);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.push_back(start_named(name, [this] { run(); }));
}

void NamedPool::run() {
  for (;;) {
    try {
      // A task's exception leaves run() without stopping the context, so calling it again goes on
      // with the remaining tasks.
      io_.run();
      return;
    } catch (...) {
      if (on_exception_) {
        try {
          on_exception_();
        } catch (...) {
          // The report itself failed; the pool still goes on.
        }
      }
    }
  }
}

NamedPool::~NamedPool() { join(); }

void NamedPool::join() {
  guard_.reset();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

}  // namespace tessmar::threads
