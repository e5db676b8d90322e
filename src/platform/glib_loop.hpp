#pragma once
// The real main-thread loop, on GLib's main loop. GTK windows, the tray and
// the X11 connection share it with the program's own tasks.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/main_loop.hpp"

// GLib's types, declared here so that users of this header need no GLib header.
struct _GMainContext;
struct _GSource;

namespace tessmar::platform {

class GLibLoop final : public MainLoop {
 public:
  enum class ContextKind {
    Default,  // GLib's default context, the one GTK runs on (the program)
    Own,      // a fresh context of its own (tests, several loops in one process)
  };

  // The constructing thread counts as the main thread until run() is called.
  explicit GLibLoop(ContextKind kind = ContextKind::Default);
  // Must not be destroyed while run() is running; tasks and timers that never
  // ran are dropped.
  ~GLibLoop() override;
  GLibLoop(const GLibLoop&) = delete;
  GLibLoop& operator=(const GLibLoop&) = delete;

  // Strict FIFO across threads: the tasks sit in one queue of this loop and a
  // single source of the context runs them in order. Fails after quit().
  bool post(Task task) override;
  // A GLib timeout on the loop's context; fails after quit().
  bool post_after(std::chrono::milliseconds delay, Task task) override;
  bool is_main_thread() const override;

  // Runs the loop on the calling thread, which becomes the main thread, until
  // quit(). Returns at once when quit() was called before.
  void run();
  // Stops the loop for good, from any thread: run() returns after the task
  // now running, queued tasks and timers are dropped, and post fails. The
  // queued tasks hold what belongs to the main thread, so while run() runs
  // they are dropped there, as it returns.
  void quit();
  bool stopped() const;

  // Calls `on_ready` on the main thread whenever `fd` is readable (or hung
  // up); the watch ends when the callback answers false or on unwatch_fd.
  // Answers the watch's id (never 0), or 0 after quit().
  using FdCallback = std::function<bool()>;
  std::uint32_t watch_fd(int fd, FdCallback on_ready);
  void unwatch_fd(std::uint32_t id);

  _GMainContext* context() const { return context_; }

 private:
  struct Glue;
  friend struct Glue;

  bool has_tasks() const;
  void run_queued_batch();
  void forget_source(std::uint32_t id);
  // Removes a source from the table; nullptr when it is not there.
  _GSource* take_source(std::uint32_t id);

  _GMainContext* context_ = nullptr;
  _GSource* queue_source_ = nullptr;

  mutable std::mutex mutex_;
  std::deque<Task> queue_;
  // Timers not yet fired and fd watches, by source id, so that quit() and the
  // destructor can remove them from a context that outlives the loop.
  std::unordered_map<std::uint32_t, _GSource*> sources_;
  bool stopped_ = false;
  bool running_ = false;  // run() runs
  std::atomic<std::thread::id> main_thread_;
};

}  // namespace tessmar::platform
